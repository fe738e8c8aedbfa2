#include "zqv/protocol/class_listing.h"

#include <charconv>

namespace zqv {

namespace {

bool IsSeparator(char c) {
  return c == ',' || c == '(' || c == ')' || c == ' ' || c == '\t' || c == '\r' || c == '\n' ||
         c == ':';
}

// A whole decimal number, or nothing.
bool WholeNumber(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// "8", or a range such as "0-8" or "1-10" whose ends bracket 8.
bool HoldsEight(std::string_view token) {
  if (token == "8") return true;
  const std::size_t dash = token.find('-');
  if (dash == std::string_view::npos) return false;
  int low = 0, high = 0;
  return WholeNumber(token.substr(0, dash), low) && WholeNumber(token.substr(dash + 1), high) &&
         low <= 8 && high >= 8;
}

}  // namespace

bool ListsVoiceClass(std::string_view answer) {
  if (answer.find("ERROR") != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start < answer.size()) {
    while (start < answer.size() && IsSeparator(answer[start])) ++start;
    std::size_t end = start;
    while (end < answer.size() && !IsSeparator(answer[end])) ++end;
    if (HoldsEight(answer.substr(start, end - start))) return true;
    start = end;
  }
  return false;
}

}  // namespace zqv
