#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "tools/zqv/signal_watch.h"

namespace zqv::cli {

using Clock = std::chrono::steady_clock;

// Runs the component's notices on this thread while it waits, in one poll on the notice
// queue and the signal descriptor: it blocks, and wakes only for a notice, a signal or a time
// it was given.
class MessagePump {
 public:
  enum class End { Done, TimedOut, Interrupted };
  // Called whenever the pump wakes; gives the next (future) time it wants to be called, if any.
  using WakeFn = std::function<std::optional<Clock::time_point>(Clock::time_point now)>;

  explicit MessagePump(SignalWatch& signals) : signals_(signals) {}

  // Pumps until done() holds (checked after each batch of notices), the deadline passes or a
  // signal comes.
  End Until(const std::function<bool()>& done, Clock::time_point deadline, const WakeFn& wake = {});
  // Takes a signal that came while nothing waited; true when there was one.
  bool TakePendingSignal();
  // The last signal that interrupted a wait.
  int Signal() const { return signal_; }

 private:
  // The platform's: blocks until a notice waits, the signal source is ready or until comes;
  // true when the signal source is ready.
  bool Wait(Clock::time_point until, Clock::time_point now);

  SignalWatch& signals_;
  int signal_ = 0;
};

}  // namespace zqv::cli
