#pragma once

#include <signal.h>

namespace zqv::cli {

// Ctrl-C and SIGTERM as a readable descriptor (signalfd). Make it before any thread starts:
// the signals are blocked in the creating thread, and threads made later inherit that, so the
// signals only ever reach the descriptor.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  int Fd() const { return fd_; }
  // The signal waiting on the descriptor, or 0 when none does.
  int Take();

 private:
  sigset_t previous_{};
  int fd_ = -1;
};

}  // namespace zqv::cli
