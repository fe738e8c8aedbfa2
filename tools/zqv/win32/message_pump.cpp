#include "tools/zqv/message_pump.h"

#include <windows.h>

#include <algorithm>
#include <system_error>

#include "zqv/os/win32/message_queue_handle.h"
#include "zqv/zqv.h"

namespace zqv::cli {
namespace {

// Rounded up, so that a wait never wakes just before its time and spins.
DWORD WaitLimit(Clock::time_point until, Clock::time_point now) {
  if (until <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
}

}  // namespace

MessagePump::End MessagePump::Until(const std::function<bool()>& done, Clock::time_point deadline,
                                    const WakeFn& wake) {
  for (;;) {
    zqv::ProcessMessages();
    if (done()) return End::Done;
    const Clock::time_point now = Clock::now();
    // Asked after every batch, since a notice may have started what it watches.
    const std::optional<Clock::time_point> nextWake = wake ? wake(now) : std::nullopt;
    if (now >= deadline) return End::TimedOut;
    const Clock::time_point until = nextWake ? std::min(deadline, *nextWake) : deadline;
    const HANDLE handles[2] = {zqv::MessageQueueHandle(), signals_.Event()};
    const DWORD r = WaitForMultipleObjects(2, handles, FALSE, WaitLimit(until, now));
    if (r == WAIT_FAILED) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                              "WaitForMultipleObjects");
    }
    if (r == WAIT_OBJECT_0 + 1) {
      if (const int signal = signals_.Take(); signal != 0) {
        signal_ = signal;
        zqv::ProcessMessages();  // what arrived so far is still shown
        return End::Interrupted;
      }
    }
  }
}

bool MessagePump::TakePendingSignal() {
  const int signal = signals_.Take();
  if (signal == 0) return false;
  signal_ = signal;
  return true;
}

}  // namespace zqv::cli
