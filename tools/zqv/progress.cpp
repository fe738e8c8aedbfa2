#include "tools/zqv/progress.h"

#include <algorithm>
#include <cstdio>

namespace zqv::cli {
namespace {

std::string Clock(std::chrono::milliseconds time) {
  const long long tenths = std::max<long long>(0, time.count()) / 100;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
  return text;
}

}  // namespace

std::string ProgressLine(const std::string& label, std::chrono::milliseconds elapsed,
                         std::chrono::milliseconds expected) {
  constexpr int kBar = 20;
  int filled = kBar;
  if (expected.count() > 0) {
    filled =
        static_cast<int>(std::clamp<long long>(elapsed.count() * kBar / expected.count(), 0, kBar));
  }
  return label + "  " + Clock(elapsed) + " / " + Clock(expected) + "  [" +
         std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBar - filled), '.') + "]";
}

}  // namespace zqv::cli
