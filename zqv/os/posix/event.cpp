#include "zqv/os/event.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>

#include "zqv/os/clock.h"
#include "zqv/os/posix/event_fd.h"
#include "zqv/os/posix/wait_fd.h"

namespace zqv {

namespace {

// One eventfd per thread that waits on a descriptor; created on first use, closed at thread end.
const posix::EventFd& CurrentThreadWake() {
  thread_local posix::EventFd wake;
  return wake;
}

}  // namespace

// Registered with each object for the length of one wait. Objects call Notify under their lock,
// and a waiter unregisters under the same lock, so no object touches a waiter that has gone.
class TWaiter {
 public:
  TWaiter(const std::vector<const TWaitable*>& objects, const posix::EventFd* wake)
      : objects_(objects), wake_(wake) {
    for (const TWaitable* object : objects_) {
      std::lock_guard guard(object->lock_);
      const_cast<TWaitable*>(object)->waiters_.push_back(this);
    }
  }
  ~TWaiter() {
    for (const TWaitable* object : objects_) {
      std::lock_guard guard(object->lock_);
      auto& list = const_cast<TWaitable*>(object)->waiters_;
      list.erase(std::find(list.begin(), list.end(), this));
    }
  }
  TWaiter(const TWaiter&) = delete;
  TWaiter& operator=(const TWaiter&) = delete;

  void Notify() {
    {
      std::lock_guard guard(mutex_);
      signalled_ = true;
    }
    if (wake_ != nullptr) {
      wake_->Signal();
    } else {
      cv_.notify_one();
    }
  }

  void Arm() {
    std::lock_guard guard(mutex_);
    signalled_ = false;
  }

  // Lowest index of a ready object, or -1.
  std::int32_t ReadyIndex() const {
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      if (objects_[i]->Ready()) return static_cast<std::int32_t>(i);
    }
    return -1;
  }

  // Blocks until notified or the deadline passes; false on timeout.
  template <typename Deadline>
  bool Block(const Deadline* deadline) {
    std::unique_lock guard(mutex_);
    if (deadline == nullptr) {
      cv_.wait(guard, [this] { return signalled_; });
      return true;
    }
    return cv_.wait_until(guard, *deadline, [this] { return signalled_; });
  }

 private:
  const std::vector<const TWaitable*>& objects_;
  const posix::EventFd* wake_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

void TWaitable::WakeWaitersLocked() {
  for (TWaiter* waiter : waiters_) waiter->Notify();
}

void TEvent::Set() {
  std::lock_guard guard(lock_);
  if (state_) return;
  state_ = true;
  WakeWaitersLocked();
}

void TEvent::Reset() {
  std::lock_guard guard(lock_);
  state_ = false;
}

bool TEvent::IsSet() const {
  std::lock_guard guard(lock_);
  return state_;
}

std::int32_t WaitForObjects(std::initializer_list<const TWaitable*> objects, std::int64_t limitMs) {
  return WaitForObjects(std::vector<const TWaitable*>(objects), limitMs);
}

std::int32_t WaitForObjects(const std::vector<const TWaitable*>& objects, std::int64_t limitMs) {
  using Clock = std::chrono::steady_clock;
  if (objects.empty() && limitMs == kInfinite) return kWaitFailed;
  const auto deadline = Clock::now() + std::chrono::milliseconds(RealMs(limitMs));
  TWaiter waiter(objects, nullptr);
  for (;;) {
    waiter.Arm();
    if (const std::int32_t index = waiter.ReadyIndex(); index >= 0) return index;
    if (limitMs == 0) return kWaitTimeout;
    const bool woken = waiter.Block(limitMs == kInfinite ? nullptr : &deadline);
    if (!woken) {
      const std::int32_t index = waiter.ReadyIndex();
      return index >= 0 ? index : kWaitTimeout;
    }
  }
}

std::int32_t posix::WaitForObjectsOrFd(std::initializer_list<const TWaitable*> objects, int fd,
                                       short pollEvents, std::int64_t limitMs, short* revents) {
  const std::vector<const TWaitable*> list(objects);
  const posix::EventFd& wake = CurrentThreadWake();
  const int wakeFd = wake.Fd();
  if (wakeFd < 0) return kWaitFailed;
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(0, limitMs));
  TWaiter waiter(list, &wake);
  for (;;) {
    waiter.Arm();
    if (const std::int32_t index = waiter.ReadyIndex(); index >= 0) return index;
    int timeout = -1;
    if (limitMs != kInfinite) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeout = static_cast<int>(std::clamp<std::int64_t>(left, 0, 1 << 30));
    }
    pollfd fds[2] = {{fd, pollEvents, 0}, {wakeFd, POLLIN, 0}};
    const int n = poll(fds, 2, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return kWaitFailed;
    }
    // A wake-up left over from an earlier wait only costs one more pass.
    if (fds[1].revents != 0) wake.Clear();
    if (const std::int32_t index = waiter.ReadyIndex(); index >= 0) return index;
    if (fds[0].revents != 0) {
      if (revents != nullptr) *revents = fds[0].revents;
      return static_cast<std::int32_t>(list.size());
    }
    if (n == 0) return kWaitTimeout;
  }
}

}  // namespace zqv
