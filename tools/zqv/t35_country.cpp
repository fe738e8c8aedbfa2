#include "tools/zqv/t35_country.h"

#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace zqv::cli {

std::optional<std::string> T35CountryOf(const std::string& country) {
  // The countries modem makers list for +GCI, with their T.35 codes.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 45> kCodes = {{
      {"AU", "09"}, {"AT", "0A"}, {"BE", "0F"}, {"BR", "16"}, {"BG", "1B"}, {"CA", "20"},
      {"CN", "26"}, {"CZ", "2E"}, {"SK", "2E"}, {"DK", "31"}, {"FI", "3C"}, {"FR", "3D"},
      {"DE", "42"}, {"GR", "46"}, {"HK", "50"}, {"HU", "51"}, {"IN", "53"}, {"IE", "57"},
      {"IL", "58"}, {"IT", "59"}, {"JP", "00"}, {"KR", "61"}, {"LU", "69"}, {"MY", "6C"},
      {"MX", "73"}, {"NL", "7B"}, {"NZ", "7E"}, {"NO", "82"}, {"PH", "89"}, {"PL", "8A"},
      {"PT", "8B"}, {"RU", "B8"}, {"SG", "9C"}, {"ZA", "9F"}, {"ES", "A0"}, {"SE", "A5"},
      {"CH", "A6"}, {"TW", "FE"}, {"GB", "B4"}, {"UK", "B4"}, {"US", "B5"}, {"PR", "B5"},
      {"VI", "B5"}, {"GU", "B5"}, {"AS", "B5"},
  }};
  if (country.size() != 2) return std::nullopt;
  const std::string upper{static_cast<char>(std::toupper(static_cast<unsigned char>(country[0]))),
                          static_cast<char>(std::toupper(static_cast<unsigned char>(country[1])))};
  for (const auto& [name, code] : kCodes) {
    if (name == upper) return std::string(code);
  }
  return std::nullopt;
}

}  // namespace zqv::cli
