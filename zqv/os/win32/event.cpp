#include "zqv/os/event.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "zqv/os/clock.h"
#include "zqv/os/waiter.h"
#include "zqv/os/win32/handle.h"
#include "zqv/os/win32/thread_owned.h"
#include "zqv/os/win32/wait_handle.h"

namespace zqv {

// An auto-reset event, one per waiting thread; created on first use.
struct TWakeTarget {
  win32::Handle event;
};

void WakeThread(TWakeTarget& target) {
  SetEvent(target.event.Get());
}

namespace {

using TWake = std::shared_ptr<TWakeTarget>;

struct TThreadWake {
  TWake wake = std::make_shared<TWakeTarget>(TWakeTarget{win32::MakeEvent(false)});
};

const TWake& CurrentThreadWake() {
  return win32::ThreadOwned<TThreadWake>::Get().wake;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for WaitForMultipleObjects.
DWORD Remaining(std::int64_t limitMs, Clock::time_point deadline) {
  if (limitMs == kInfinite) return INFINITE;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<DWORD>(std::clamp<std::int64_t>(left, 0, INFINITE - 1));
}

}  // namespace

std::int32_t WaitForObjects(std::initializer_list<const TWaitable*> objects, std::int64_t limitMs) {
  return WaitForObjects(std::vector<const TWaitable*>(objects), limitMs);
}

std::int32_t WaitForObjects(const std::vector<const TWaitable*>& objects, std::int64_t limitMs) {
  if (objects.empty() && limitMs == kInfinite) return kWaitFailed;
  const TWake& wakeEvent = CurrentThreadWake();
  const HANDLE wake = wakeEvent->event.Get();
  if (wake == nullptr) return kWaitFailed;
  const std::int64_t realMs = limitMs == kInfinite ? kInfinite : RealMs(limitMs);
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(0, realMs));
  TWaiter waiter(TWaitObjects(objects), wakeEvent);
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
  const HANDLE wake = wakeEvent->event.Get();
  if (wake == nullptr) return kWaitFailed;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(0, limitMs));
  TWaiter waiter(TWaitObjects(list), wakeEvent);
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
std::uint32_t SetWaitSpinMicroseconds(std::uint32_t) {
  return 0;
}
std::uint32_t WaitSpinMicroseconds() {
  return 0;
}
bool WaitsCanSpin() {
  return false;
}

}  // namespace zqv
