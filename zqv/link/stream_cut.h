#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

namespace zqv {

// Where a stream ended early stops on the wire, while chunks are queued ahead of the one being
// written. Chunks are numbered in the order they are queued. The oldest chunk not yet written
// when the stream is ended is the chunk in progress and goes out whole; the data of every later
// chunk queued before the end is dropped. The wire therefore ends exactly as it would with one
// chunk in flight: the chunk in progress, then DLE and the terminator.
class TStreamCut {
 public:
  // A stream starts (again) from its first byte: nothing is cut.
  void Restart() { cutFrom_.store(kNothing); }
  // The stream ends now; called under the send lock, after the data was moved to its end.
  void Cut() { cutFrom_.store(written_.load() + 2); }
  bool Drops(std::uint64_t chunk) const { return chunk >= cutFrom_.load(); }
  // The write thread is done with this chunk (written or dropped).
  void Written(std::uint64_t chunk) { written_.store(chunk); }

 private:
  static constexpr std::uint64_t kNothing = std::numeric_limits<std::uint64_t>::max();
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> cutFrom_{kNothing};
};

}  // namespace zqv
