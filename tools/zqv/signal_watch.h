#pragma once

#include <signal.h>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zqv::cli {

// Ctrl-C and SIGTERM as a readable descriptor (signalfd). Make it before any thread starts:
// the signals are blocked in the creating thread, and threads made later inherit that, so the
// signals only ever reach the descriptor. On Windows, Ctrl-C, Ctrl-Break and the console's
// closing set an event instead, and are taken as SIGINT (SIGTERM for a closing console).
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

#if defined(_WIN32)
  HANDLE Event() const;
#else
  int Fd() const {
    return fd_;
  }
#endif
  // The signal waiting on the descriptor, or 0 when none does.
  int Take();

 private:
#if !defined(_WIN32)
  sigset_t previous_{};
  int fd_ = -1;
#endif
};

}  // namespace zqv::cli
