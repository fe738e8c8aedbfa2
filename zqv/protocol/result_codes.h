#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zqv {

// The modem's final result codes, '|'-separated; the link appends its extra pattern.
inline constexpr std::string_view ResultPatterns =
    "\r\nOK\r\n|\r\nRING\r\n|\r\nVCON\r\n|\r\nERROR\r\n|\r\nBUSY\r\n|\r\nNO CARRIER\r\n|"
    "\r\nNO DIAL TONE\r\n|\r\nNO DIALTONE\r\n|\r\nCONNECT\r\n|";

// Indexes of ResultPatterns followed by the extra pattern.
enum TResultCode : std::int32_t {
  rcNone = 0,
  rcOk = 1,
  rcRing = 2,
  rcVcon = 3,
  rcError = 4,
  rcBusy = 5,
  rcNoCarrier = 6,
  rcNoDialTone = 7,
  rcNoDialtone = 8,
  rcConnect = 9,
  rcExtra = 10,
  // Beyond the ten places of the pattern table: a final result code of its own, matched beside it.
  rcNoAnswer = 11,
};

// V.250's "no answer" final result code (after a dial with the @ modifier, or where the modem
// gives up waiting for the far end). It ends a command as BUSY does, instead of leaving the dial
// to wait out its limit.
inline constexpr std::string_view NoAnswerCode = "\r\nNO ANSWER\r\n";

// The 1-based number of the first non-empty '|'-separated piece of patterns that occurs in
// text, or 0. Pieces are tried in order; only the first ten count.
std::int32_t MatchResultCode(std::string_view patterns, std::string_view text);

// Length of the longest of the first ten pieces: a match that ends at the newest byte of a text
// lies within that many bytes of its end.
std::size_t LongestPattern(std::string_view patterns);

// Finds the result code that a line's newest byte completes. The line held none before that
// byte, so a new one ends with it: only a byte that ends some pattern can complete one, and only
// the tail can hold it. That keeps a long line without result codes linear.
class TResultMatcher {
 public:
  TResultMatcher() = default;
  explicit TResultMatcher(std::string patterns);

  bool Empty() const { return patterns_.empty(); }
  const std::string& Patterns() const { return patterns_; }
  // The code ending at the line's last byte, or rcNone.
  std::int32_t AtEnd(std::string_view line) const {
    if (line.empty() || !endsPattern_[static_cast<std::uint8_t>(line.back())]) return rcNone;
    const std::size_t tail = line.size() < longest_ ? line.size() : longest_;
    return MatchResultCode(patterns_, line.substr(line.size() - tail));
  }

 private:
  std::string patterns_;
  std::size_t longest_ = 0;
  bool endsPattern_[256] = {};  // bytes that end some pattern
};

}  // namespace zqv
