#include "tools/zqv/message_pump.h"

#include <algorithm>

#include "zqv/zqv.h"

namespace zqv::cli {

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
    if (Wait(until, now)) {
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
