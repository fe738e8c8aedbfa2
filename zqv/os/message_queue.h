#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "zqv/os/event.h"

namespace zqv {

// A zero-filled heap block that travels in a message; the message owns it.
using TBlock = std::vector<std::uint8_t>;

inline TBlock MakeBlock(std::size_t length) {
  return TBlock(length, 0);
}

struct TMessage {
  std::uint32_t Message = 0;
  std::uint64_t WParam = 0;
  std::int64_t LParam = 0;
  TBlock Block;
  // What a sender hands over beyond the numbers and the block; the receiver knows its type.
  std::any Payload = {};
};

// A thread's posted-message queue. Waiting on it wakes while a message waits. Once closed
// (its thread has ended), posts fail quietly and what was queued is freed.
class TMessageQueue final : public TWaitable {
 public:
  bool Post(TMessage message);
  bool Post(std::uint32_t message, std::uint64_t wParam = 0, std::int64_t lParam = 0) {
    return Post(TMessage{message, wParam, lParam, {}});
  }
  std::optional<TMessage> Take();
  bool Ready() const override;
  void Close();

 private:
  std::deque<TMessage> messages_;
  bool closed_ = false;
};

}  // namespace zqv
