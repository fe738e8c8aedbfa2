#include "zqv/os/notice_window.h"

#include <poll.h>

#include <cerrno>

#include "zqv/os/host_queue.h"
#include "zqv/os/posix/event_fd.h"
#include "zqv/os/posix/message_queue_fd.h"

namespace zqv {

// A descriptor that is readable while its queue holds something.
class THostWake {
 public:
  posix::EventFd fd;
};

const std::shared_ptr<THostQueue>& CurrentHostQueue() {
  thread_local const std::shared_ptr<THostQueue> queue = std::make_shared<THostQueue>();
  return queue;
}

THostQueue::THostQueue() : wake_(std::make_unique<THostWake>()) {}
THostQueue::~THostQueue() = default;

void THostQueue::Raise() {
  wake_->fd.Signal();
}

void THostQueue::Lower() {
  wake_->fd.Clear();
}

bool WaitMessage(std::int32_t timeoutMs) {
  pollfd fd{MessageQueueFd(), POLLIN, 0};
  for (;;) {
    const int n = poll(&fd, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

NativeWaitable MessageQueueWaitable() {
  return NativeWaitable(MessageQueueFd());
}

int MessageQueueFd() {
  return CurrentHostQueue()->Wake().fd.Fd();
}

}  // namespace zqv
