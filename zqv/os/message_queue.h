#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "zqv/os/event.h"

namespace zqv {

// Leaves the bytes a block grows by as they are: a block built in place is not filled first.
template <typename T>
struct TNoFillAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = TNoFillAllocator<U>;
  };
  TNoFillAllocator() = default;
  template <typename U>
  TNoFillAllocator(const TNoFillAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A heap block that travels in a message; the message owns it. MakeBlock gives it zero-filled;
// resizing it leaves the new bytes unset, for a sender that writes every one of them.
using TBlock = std::vector<std::uint8_t, TNoFillAllocator<std::uint8_t>>;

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
