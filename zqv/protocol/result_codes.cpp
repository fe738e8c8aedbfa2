#include "zqv/protocol/result_codes.h"

#include <algorithm>

namespace zqv {
namespace {

constexpr int kMaxPieces = 10;

template <typename F>
void ForEachPiece(std::string_view patterns, F&& f) {
  int number = 0;
  std::size_t start = 0;
  while (start <= patterns.size() && number < kMaxPieces) {
    std::size_t end = patterns.find('|', start);
    if (end == std::string_view::npos) end = patterns.size();
    if (end > start) {
      ++number;
      if (f(number, patterns.substr(start, end - start))) return;
    }
    start = end + 1;
  }
}

}  // namespace

std::int32_t MatchResultCode(std::string_view patterns, std::string_view text) {
  std::int32_t result = 0;
  if (text.empty()) return 0;
  ForEachPiece(patterns, [&](int number, std::string_view piece) {
    if (text.find(piece) == std::string_view::npos) return false;
    result = number;
    return true;
  });
  return result;
}

std::size_t LongestPattern(std::string_view patterns) {
  std::size_t longest = 0;
  ForEachPiece(patterns, [&](int, std::string_view piece) {
    longest = std::max(longest, piece.size());
    return false;
  });
  return longest;
}

TResultMatcher::TResultMatcher(std::string patterns)
    : patterns_(std::move(patterns)), longest_(LongestPattern(patterns_)) {
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (patterns_[i] != '|' && (i + 1 == patterns_.size() || patterns_[i + 1] == '|')) {
      endsPattern_[static_cast<std::uint8_t>(patterns_[i])] = true;
    }
  }
}

}  // namespace zqv
