#include "tools/zqv/signal_watch.h"

#include <atomic>
#include <system_error>

namespace zqv::cli {
namespace {

// The console calls its handlers on a thread of its own, with no context: what it reports
// goes through these. The event is made once and never closed, so that a handler still running
// as a watch goes sets an event that exists, never a closed handle or one reused since.
HANDLE WatchEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

std::atomic<int>& PendingSignal() {
  static std::atomic<int> signal{0};
  return signal;
}

BOOL WINAPI OnConsoleEvent(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      PendingSignal() = SIGINT;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      PendingSignal() = SIGTERM;
      break;
    default:
      return FALSE;
  }
  SetEvent(WatchEvent());
  return TRUE;
}

}  // namespace

SignalWatch::SignalWatch() {
  if (WatchEvent() == nullptr) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "CreateEvent");
  }
  // What an earlier watch of this program left is not this one's.
  PendingSignal() = 0;
  ResetEvent(WatchEvent());
  if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "SetConsoleCtrlHandler");
  }
}

SignalWatch::~SignalWatch() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

HANDLE SignalWatch::Event() const {
  return WatchEvent();
}

int SignalWatch::Take() {
  ResetEvent(WatchEvent());
  return PendingSignal().exchange(0);
}

}  // namespace zqv::cli
