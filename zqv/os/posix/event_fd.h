#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "zqv/os/posix/unique_fd.h"

namespace zqv::posix {

// An owned eventfd used as a wake-up flag: Signal makes it readable, Clear makes it quiet again.
class EventFd {
 public:
  EventFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  int Fd() const { return fd_.Get(); }
  void Signal() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(fd_.Get(), &one, sizeof one);
  }
  // One read takes the whole count, since the descriptor is not in semaphore mode.
  void Clear() const {
    std::uint64_t value;
    [[maybe_unused]] ssize_t n = read(fd_.Get(), &value, sizeof value);
  }

 private:
  UniqueFd fd_;
};

}  // namespace zqv::posix
