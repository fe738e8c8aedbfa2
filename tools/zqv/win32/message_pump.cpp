#include "tools/zqv/message_pump.h"

#include <windows.h>

#include <algorithm>
#include <system_error>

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

// One wait on the notice queue's event and the signal event.
bool MessagePump::Wait(Clock::time_point until, Clock::time_point now) {
  const HANDLE handles[2] = {zqv::MessageQueueHandle(), signals_.Event()};
  const DWORD r = WaitForMultipleObjects(2, handles, FALSE, WaitLimit(until, now));
  if (r == WAIT_FAILED) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "WaitForMultipleObjects");
  }
  return r == WAIT_OBJECT_0 + 1;
}

}  // namespace zqv::cli
