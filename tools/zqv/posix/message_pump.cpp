#include "tools/zqv/message_pump.h"

#include <poll.h>

#include <algorithm>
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
    pollfd fds[2] = {{zqv::MessageQueueFd(), POLLIN, 0}, {signals_.Fd(), POLLIN, 0}};
    if (::poll(fds, 2, PollTimeout(until, now)) < 0 && errno != EINTR) {
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    if ((fds[1].revents & POLLIN) != 0) {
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
