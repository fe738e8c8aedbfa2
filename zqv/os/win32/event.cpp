#include "zqv/os/event.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>

#include "zqv/os/clock.h"
#include "zqv/os/win32/handle.h"
#include "zqv/os/win32/wait_handle.h"

namespace zqv {

namespace {

// One auto-reset event per waiting thread; created on first use. A notifier that took it under
// an object's lock keeps it until its wake is done, so the event is closed only when both the
// thread and every such notifier have let it go: a late wake never reaches a closed handle and
// at worst costs the thread one more look at its objects.
using TWake = std::shared_ptr<const win32::Handle>;

const TWake& CurrentThreadWake() {
  thread_local const TWake wake = std::make_shared<const win32::Handle>(win32::MakeEvent(false));
  return wake;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for WaitForMultipleObjects.
DWORD Remaining(std::int64_t limitMs, Clock::time_point deadline) {
  if (limitMs == kInfinite) return INFINITE;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<DWORD>(std::clamp<std::int64_t>(left, 0, INFINITE - 1));
}

}  // namespace

// Registered with each object for the length of one wait. Objects read it under their lock, and
// a waiter unregisters under the same lock, so no object touches a waiter that has gone.
class TWaiter {
 public:
  TWaiter(const std::vector<const TWaitable*>& objects, TWake wake)
      : objects_(objects), wake_(std::move(wake)) {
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

  const TWake& Wake() const { return wake_; }

  // Lowest index of a ready object, or -1.
  std::int32_t ReadyIndex() const {
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      if (objects_[i]->Ready()) return static_cast<std::int32_t>(i);
    }
    return -1;
  }

 private:
  const std::vector<const TWaitable*>& objects_;
  TWake wake_;
};

void TWaitable::WakeWaiters(std::unique_lock<std::mutex> held) {
  // Most objects have one waiter or two; a few fit without the heap.
  std::array<TWake, 4> few;
  std::vector<TWake> more;
  const std::size_t count = waiters_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i < few.size()) {
      few[i] = waiters_[i]->Wake();
    } else {
      more.push_back(waiters_[i]->Wake());
    }
  }
  held.unlock();
  for (std::size_t i = 0; i < count && i < few.size(); ++i) SetEvent(few[i]->Get());
  for (const TWake& wake : more) SetEvent(wake->Get());
}

void TEvent::Set() {
  std::unique_lock guard(lock_);
  if (state_) return;
  state_ = true;
  WakeWaiters(std::move(guard));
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
  const TWake& wakeEvent = CurrentThreadWake();
  const HANDLE wake = wakeEvent->Get();
  if (wake == nullptr) return kWaitFailed;
  const std::int64_t realMs = limitMs == kInfinite ? kInfinite : RealMs(limitMs);
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(0, realMs));
  TWaiter waiter(objects, wakeEvent);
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
  const TWake& wakeEvent = CurrentThreadWake();
  const HANDLE wake = wakeEvent->Get();
  if (wake == nullptr) return kWaitFailed;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(0, limitMs));
  TWaiter waiter(list, wakeEvent);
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

// The Windows waits always sleep at once.
std::uint32_t SetWaitSpinMicroseconds(std::uint32_t) { return 0; }
std::uint32_t WaitSpinMicroseconds() { return 0; }
bool WaitsCanSpin() { return false; }

}  // namespace zqv
