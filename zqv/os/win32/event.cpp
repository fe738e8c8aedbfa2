#include "zqv/os/event.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "zqv/os/clock.h"
#include "zqv/os/win32/handle.h"
#include "zqv/os/win32/wait_handle.h"

namespace zqv {

namespace {

// One auto-reset event per waiting thread; created on first use, closed at thread end.
HANDLE CurrentThreadWake() {
  thread_local win32::Handle wake = win32::MakeEvent(false);
  return wake.Get();
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for WaitForMultipleObjects.
DWORD Remaining(std::int64_t limitMs, Clock::time_point deadline) {
  if (limitMs == kInfinite) return INFINITE;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<DWORD>(std::clamp<std::int64_t>(left, 0, INFINITE - 1));
}

}  // namespace

// Registered with each object for the length of one wait. Objects call Notify under their lock,
// and a waiter unregisters under the same lock, so no object touches a waiter that has gone.
class TWaiter {
 public:
  TWaiter(const std::vector<const TWaitable*>& objects, HANDLE wake)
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

  void Notify() const { SetEvent(wake_); }

  // Lowest index of a ready object, or -1.
  std::int32_t ReadyIndex() const {
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      if (objects_[i]->Ready()) return static_cast<std::int32_t>(i);
    }
    return -1;
  }

 private:
  const std::vector<const TWaitable*>& objects_;
  HANDLE wake_;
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
  if (objects.empty() && limitMs == kInfinite) return kWaitFailed;
  const HANDLE wake = CurrentThreadWake();
  if (wake == nullptr) return kWaitFailed;
  const std::int64_t realMs = limitMs == kInfinite ? kInfinite : RealMs(limitMs);
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(0, realMs));
  TWaiter waiter(objects, wake);
  for (;;) {
    // A wake-up left over from an earlier wait only costs one more pass.
    if (const std::int32_t index = waiter.ReadyIndex(); index >= 0) return index;
    if (limitMs == 0) return kWaitTimeout;
    const DWORD r = WaitForSingleObject(wake, Remaining(realMs, deadline));
    if (r == WAIT_TIMEOUT) {
      const std::int32_t index = waiter.ReadyIndex();
      return index >= 0 ? index : kWaitTimeout;
    }
    if (r != WAIT_OBJECT_0) return kWaitFailed;
  }
}

std::int32_t win32::WaitForObjectsOrHandle(std::initializer_list<const TWaitable*> objects,
                                           HANDLE handle, std::int64_t limitMs) {
  const std::vector<const TWaitable*> list(objects);
  const HANDLE wake = CurrentThreadWake();
  if (wake == nullptr) return kWaitFailed;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(0, limitMs));
  TWaiter waiter(list, wake);
  const HANDLE handles[2] = {wake, handle};
  for (;;) {
    if (const std::int32_t index = waiter.ReadyIndex(); index >= 0) return index;
    // The wake event first: of two signalled handles the lowest index is reported.
    const DWORD r = WaitForMultipleObjects(2, handles, FALSE, Remaining(limitMs, deadline));
    if (r == WAIT_OBJECT_0) continue;
    if (const std::int32_t index = waiter.ReadyIndex(); index >= 0) return index;
    if (r == WAIT_OBJECT_0 + 1) return static_cast<std::int32_t>(list.size());
    if (r == WAIT_TIMEOUT) return kWaitTimeout;
    return kWaitFailed;
  }
}

}  // namespace zqv
