#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "modemsim/transport/deadline.h"

namespace zqv::sim {

// Bytes for the terminal, each piece due at a time of its own, written in order. A piece never
// goes out before the ones queued ahead of it.
class OutputQueue {
 public:
  void Push(std::string bytes, Clock::time_point due);
  // Writes what is due to the (non-blocking) descriptor; appends what went out to `sent`.
  void Flush(int fd, Clock::time_point now, std::string& sent);
  // When the head piece is due; nullopt when nothing waits.
  std::optional<Clock::time_point> NextDue() const;
  bool HeadDue(Clock::time_point now) const {
    return !held_ && !pieces_.empty() && pieces_.front().due <= now;
  }
  // Sent ahead of everything queued (but after a piece partly written).
  void PushFirst(std::string bytes, Clock::time_point due);
  // The terminal's XOFF: nothing goes out until released.
  void Hold(bool held) { held_ = held; }
  bool Held() const { return held_; }
  void Clear() {
    pieces_.clear();
    headStarted_ = false;
  }
  bool Empty() const { return pieces_.empty(); }

 private:
  struct Piece {
    std::string bytes;
    Clock::time_point due;
  };
  std::deque<Piece> pieces_;
  bool held_ = false;
  bool headStarted_ = false;  // the head piece is partly written
};

// Callbacks due at given times; each one runs once.
class TimerList {
 public:
  using Id = unsigned long long;
  template <typename Fn>
  Id Add(Clock::time_point due, Fn&& fn);
  void Cancel(Id id);
  // Runs every callback whose time has come, including ones that those add for now. Each one
  // is given the time it was due, so that periodic work can keep a drift-free schedule.
  void RunDue(Clock::time_point now);
  std::optional<Clock::time_point> NextDue() const;
  void Clear() { timers_.clear(); }

 private:
  struct Timer {
    Id id;
    Clock::time_point due;
    std::function<void(Clock::time_point)> fn;
  };
  std::deque<Timer> timers_;  // few at a time: a plain list is enough
  Id next_ = 1;
};

template <typename Fn>
TimerList::Id TimerList::Add(Clock::time_point due, Fn&& fn) {
  const Id id = next_++;
  timers_.push_back({id, due, std::function<void(Clock::time_point)>(std::forward<Fn>(fn))});
  return id;
}

}  // namespace zqv::sim
