#include "tools/zqv/message_pump.h"

#include <poll.h>

#include <cerrno>
#include <climits>
#include <system_error>

#include "zqv/zqv.h"

namespace zqv::cli {
namespace {

// Rounded up, so that a wait never wakes just before its time and spins.
int PollTimeout(Clock::time_point until, Clock::time_point now) {
  if (until <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace

// One poll on the notice queue and the signal descriptor.
bool MessagePump::Wait(Clock::time_point until, Clock::time_point now) {
  pollfd fds[2] = {{zqv::MessageQueueFd(), POLLIN, 0}, {signals_.Fd(), POLLIN, 0}};
  if (::poll(fds, 2, PollTimeout(until, now)) < 0 && errno != EINTR) {
    throw std::system_error(errno, std::generic_category(), "poll");
  }
  return (fds[1].revents & POLLIN) != 0;
}

}  // namespace zqv::cli
