#include "zqv/os/notice_window.h"

#include <poll.h>

#include <cerrno>
#include <deque>
#include <mutex>

#include "zqv/os/posix/event_fd.h"
#include "zqv/os/posix/message_queue_fd.h"

namespace zqv {

// The notices waiting for one host thread. Its descriptor is readable exactly while the queue
// holds something.
class THostQueue {
 public:
  THostQueue() = default;
  THostQueue(const THostQueue&) = delete;
  THostQueue& operator=(const THostQueue&) = delete;

  int Fd() const { return wake_.Fd(); }

  void Post(std::shared_ptr<TNoticeTarget> target, TMessage message) {
    std::lock_guard guard(mutex_);
    if (notices_.empty()) wake_.Signal();
    notices_.push_back({std::move(target), std::move(message)});
  }

  bool Take(std::shared_ptr<TNoticeTarget>& target, TMessage& message) {
    std::lock_guard guard(mutex_);
    if (notices_.empty()) return false;
    target = std::move(notices_.front().target);
    message = std::move(notices_.front().message);
    notices_.pop_front();
    if (notices_.empty()) wake_.Clear();
    return true;
  }

 private:
  struct Notice {
    std::shared_ptr<TNoticeTarget> target;
    TMessage message;
  };
  posix::EventFd wake_;
  std::mutex mutex_;
  std::deque<Notice> notices_;
};

struct TNoticeTarget {
  // Weak: the queue's notices hold their targets, and the host thread alone owns its queue, so
  // a thread that ends with notices waiting frees them and its descriptor.
  std::weak_ptr<THostQueue> queue;
  TNoticeWindow::THandler handler;
  bool alive = true;  // host thread only
};

namespace {

const std::shared_ptr<THostQueue>& CurrentHostQueue() {
  thread_local std::shared_ptr<THostQueue> queue = std::make_shared<THostQueue>();
  return queue;
}

}  // namespace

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

bool WaitMessage(std::int32_t timeoutMs) {
  pollfd fd{CurrentHostQueue()->Fd(), POLLIN, 0};
  for (;;) {
    const int n = poll(&fd, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

NativeWaitable MessageQueueWaitable() {
  return NativeWaitable(CurrentHostQueue()->Fd());
}

int MessageQueueFd() {
  return CurrentHostQueue()->Fd();
}

}  // namespace zqv
