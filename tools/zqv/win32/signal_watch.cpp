#include "tools/zqv/signal_watch.h"

#include <atomic>
#include <system_error>

namespace zqv::cli {
namespace {

// The console calls its handlers on a thread of its own, with no context: what it reports
// goes through these, for the one watch a program makes.
HANDLE& WatchEvent() {
  static HANDLE event = nullptr;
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
  WatchEvent() = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (WatchEvent() == nullptr) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "CreateEvent");
  }
  if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
    const auto error = static_cast<int>(GetLastError());
    CloseHandle(WatchEvent());
    WatchEvent() = nullptr;
    throw std::system_error(error, std::system_category(), "SetConsoleCtrlHandler");
  }
}

SignalWatch::~SignalWatch() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  CloseHandle(WatchEvent());
  WatchEvent() = nullptr;
}

HANDLE SignalWatch::Event() const {
  return WatchEvent();
}

int SignalWatch::Take() {
  ResetEvent(WatchEvent());
  return PendingSignal().exchange(0);
}

}  // namespace zqv::cli
