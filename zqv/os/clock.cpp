#include "zqv/os/clock.h"

#include <atomic>
#include <chrono>

namespace zqv {
namespace {

std::atomic<std::int32_t>& Scale() {
  static std::atomic<std::int32_t> scale{1};
  return scale;
}

}  // namespace

std::int64_t MonotonicMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() * TimeScale();
}

void SetTimeScale(std::int32_t scale) {
  Scale().store(scale < 1 ? 1 : scale);
}

std::int32_t TimeScale() {
  return Scale().load(std::memory_order_relaxed);
}

std::int64_t RealMs(std::int64_t scaledMs) {
  const std::int64_t scale = TimeScale();
  return scaledMs <= 0 ? 0 : (scaledMs + scale - 1) / scale;
}

}  // namespace zqv
