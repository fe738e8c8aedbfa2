#include "zqv/os/message_queue.h"

namespace zqv {

bool TMessageQueue::Post(TMessage message) {
  std::unique_lock guard(lock_);
  if (closed_) return false;
  messages_.push_back(std::move(message));
  WakeWaiters(std::move(guard));
  return true;
}

std::optional<TMessage> TMessageQueue::Take() {
  std::lock_guard guard(lock_);
  if (messages_.empty()) return std::nullopt;
  TMessage message = std::move(messages_.front());
  messages_.pop_front();
  return message;
}

bool TMessageQueue::Ready() const {
  std::lock_guard guard(lock_);
  return !messages_.empty();
}

void TMessageQueue::Close() {
  std::deque<TMessage> dropped;
  std::lock_guard guard(lock_);
  closed_ = true;
  dropped.swap(messages_);
}

}  // namespace zqv
