#include "zqv/os/notice_window.h"

#include "zqv/os/host_queue.h"

namespace zqv {

void THostQueue::Post(std::shared_ptr<TNoticeTarget> target, TMessage message) {
  std::lock_guard guard(mutex_);
  if (notices_.empty()) Raise();
  notices_.push_back({std::move(target), std::move(message)});
}

bool THostQueue::Take(std::shared_ptr<TNoticeTarget>& target, TMessage& message) {
  std::lock_guard guard(mutex_);
  if (notices_.empty()) return false;
  target = std::move(notices_.front().target);
  message = std::move(notices_.front().message);
  notices_.pop_front();
  if (notices_.empty()) Lower();
  return true;
}

struct TNoticeTarget {
  // Weak: the queue's notices hold their targets, and the host thread alone owns its queue, so
  // a thread that ends with notices waiting frees them and its wake-up signal.
  std::weak_ptr<THostQueue> queue;
  TNoticeWindow::THandler handler;
  bool alive = true;  // host thread only
};

bool TNoticeWindowHandle::Post(TMessage message) const {
  std::shared_ptr<TNoticeTarget> target = target_.lock();
  if (!target) return false;
  std::shared_ptr<THostQueue> queue = target->queue.lock();
  if (!queue) return false;  // its host thread has ended
  queue->Post(std::move(target), std::move(message));
  return true;
}

TNoticeWindow::TNoticeWindow(THandler handler)
    : target_(std::make_shared<TNoticeTarget>(
          TNoticeTarget{CurrentHostQueue(), std::move(handler), true})) {}

TNoticeWindow::~TNoticeWindow() {
  target_->alive = false;
}

TNoticeWindowHandle TNoticeWindow::Handle() const {
  return TNoticeWindowHandle(target_);
}

int ProcessMessages() {
  const std::shared_ptr<THostQueue> queue = CurrentHostQueue();
  const THostQueue::TRunning running(*queue);
  int count = 0;
  std::shared_ptr<TNoticeTarget> target;
  TMessage message;
  while (queue->Take(target, message)) {
    // A notice for a window that has gone since it was posted is dropped.
    if (target->alive && target->handler) {
      target->handler(message);
      ++count;
    }
    target.reset();
  }
  return count;
}

}  // namespace zqv
