#include "zqv/protocol/country_listing.h"

#include <cctype>

namespace zqv {
namespace {

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool IsHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

bool IsCountryCode(std::string_view code) {
  return code.size() == 2 && IsHex(code[0]) && IsHex(code[1]);
}

bool ListsCountry(std::string_view answer, std::string_view code) {
  if (!IsCountryCode(code)) return false;
  if (const auto colon = answer.find("+GCI:"); colon != std::string_view::npos)
    answer.remove_prefix(colon + 5);
  // Runs of hex digits are the listed codes; anything else separates them.
  std::string item;
  const auto matches = [&] {
    const bool found =
        item.size() == 2 && Upper(item[0]) == Upper(code[0]) && Upper(item[1]) == Upper(code[1]);
    item.clear();
    return found;
  };
  for (const char c : answer) {
    if (IsHex(c)) {
      item.push_back(c);
    } else if (matches()) {
      return true;
    }
  }
  return matches();
}

std::string CountrySelectCommand(std::string_view code) {
  std::string command = "AT+GCI=";
  for (const char c : code) command.push_back(Upper(c));
  return command;
}

}  // namespace zqv
