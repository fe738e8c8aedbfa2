#include "tools/zqv/dial_number.h"

#include <algorithm>
#include <array>
#include <cctype>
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

std::optional<std::string> IntlPrefixOf(const std::string& country) {
  if (country.size() != 2 || !std::isalpha(static_cast<unsigned char>(country[0])) ||
      !std::isalpha(static_cast<unsigned char>(country[1]))) {
    return std::nullopt;
  }
  std::string code;
  for (const char c : country)
    code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The countries of country code 1 dial 011; the others listed have prefixes of their own.
  constexpr std::array<std::string_view, 25> kNorthAmerican = {
      "US", "CA", "AG", "AI", "AS", "BB", "BM", "BS", "DM", "DO", "GD", "GU", "JM",
      "KN", "KY", "LC", "MP", "MS", "PR", "SX", "TC", "TT", "VC", "VG", "VI"};
  struct Other {
    std::string_view country, prefix;
  };
  constexpr std::array<Other, 7> kOthers = {{{"AU", "0011"},
                                             {"JP", "010"},
                                             {"KR", "001"},
                                             {"HK", "001"},
                                             {"SG", "001"},
                                             {"TW", "002"},
                                             {"MN", "001"}}};
  if (std::ranges::find(kNorthAmerican, code) != kNorthAmerican.end()) return "011";
  for (const Other& other : kOthers) {
    if (other.country == code) return std::string(other.prefix);
  }
  return "00";
}

}  // namespace zqv::cli
