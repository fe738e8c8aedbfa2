#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zqv::sim {

// The reads of a serial line's far end, over the bytes it has buffered. A peer derives from it
// and supplies `bool Fill(deadline)`: append what is waiting to Buffered(), waiting at most
// until the deadline for the first byte; false when nothing came (or nothing more can).
template <class Peer>
class BufferedReader {
 public:
  using Clock = std::chrono::steady_clock;

  // Everything up to and including the first `pattern`; the rest stays buffered. nullopt on
  // timeout, with everything kept.
  std::optional<std::string> ReadUntil(std::string_view pattern,
                                       std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::size_t searched = 0;
    for (;;) {
      // Only the bytes that came since the last search, and the pattern's length before them.
      const std::size_t from = searched >= pattern.size() ? searched - pattern.size() + 1 : 0;
      const std::size_t at = buffer_.find(pattern, from);
      if (at != std::string::npos) return Take(at + pattern.size());
      searched = buffer_.size();
      if (!Fill(deadline)) return std::nullopt;
    }
  }

  // n bytes, or nullopt with everything kept.
  std::optional<std::string> ReadExactly(std::size_t n, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (buffer_.size() < n) {
      if (!Fill(deadline)) return std::nullopt;
    }
    return Take(n);
  }

  // Whatever arrives within the duration, plus what was buffered.
  std::string ReadFor(std::chrono::milliseconds duration) {
    const auto deadline = Clock::now() + duration;
    while (Fill(deadline)) {
    }
    return std::exchange(buffer_, {});
  }

 protected:
  BufferedReader() = default;
  ~BufferedReader() = default;

  std::string& Buffered() { return buffer_; }

 private:
  bool Fill(Clock::time_point deadline) { return static_cast<Peer&>(*this).Fill(deadline); }

  std::string Take(std::size_t n) {
    std::string out = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return out;
  }

  std::string buffer_;
};

}  // namespace zqv::sim
