#include "tools/zqv/dial_number.h"

#include <string_view>

namespace zqv::cli {

std::optional<std::string> DialedDigits(const std::string& written, const std::string& intlPrefix) {
  constexpr std::string_view kLayout = " -().";
  std::string digits;
  bool first = true;
  for (const char c : written) {
    if (kLayout.find(c) != std::string_view::npos) continue;
    if (c == '+') {
      if (!first) return std::nullopt;
      digits += intlPrefix;
    } else {
      digits += c;
    }
    first = false;
  }
  return digits;
}

bool IsIntlPrefix(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace zqv::cli
