#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zqv {

// The printable DLE codes of a call (keys, and in the "#" set its tone codes too), kept until
// the host takes them. The worker appends and the host takes, so every step is under a lock.
// A modem that floods codes must not grow it without end: it keeps the first kMaxDigits codes
// since the last take and drops the rest, but still remembers the last code that came, which is
// the one that says whether a record ends.
class DigitStore {
 public:
  // Far more than any caller keys in one wait: at ten keys a second, over a minute and a half
  // of keying without a pause.
  static constexpr std::size_t kMaxDigits = 1024;

  // Appends one code; false when the store is full and the code was dropped.
  bool Append(char code);
  // Hands over what is kept and starts afresh.
  std::string Take();
  std::string Copy() const;
  std::size_t Size() const;
  bool Full() const;
  // The last code appended since the last take, kept or dropped.
  std::optional<char> Last() const;
  // Whether `piece` lies in what is kept and ends past the first `from` codes: a piece that
  // came with the codes from there on, found without scanning the codes before again.
  bool HoldsFrom(std::string_view piece, std::size_t from) const;

 private:
  mutable std::mutex lock_;
  std::string digits_;
  std::optional<char> last_;
};

}  // namespace zqv
