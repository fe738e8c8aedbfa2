#include "modemsim/transport/output_queue.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zqv::sim {

void OutputQueue::Push(std::string bytes, Clock::time_point due) {
  if (bytes.empty()) return;
  if (!pieces_.empty()) due = std::max(due, pieces_.back().due);
  pieces_.push_back({std::move(bytes), due});
}

void OutputQueue::PushFirst(std::string bytes, Clock::time_point due) {
  if (bytes.empty()) return;
  const auto at = headStarted_ ? std::next(pieces_.begin()) : pieces_.begin();
  pieces_.insert(at, {std::move(bytes), due});
}

void OutputQueue::Flush(int fd, Clock::time_point now, std::string& sent) {
  while (!held_ && !pieces_.empty() && pieces_.front().due <= now) {
    std::string& bytes = pieces_.front().bytes;
    const ssize_t n = fd >= 0 ? ::write(fd, bytes.data(), bytes.size()) : -1;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return;  // the terminal's input is full: wait for room
      Clear();                      // the line is gone
      return;
    }
    sent.append(bytes, 0, static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < bytes.size()) {
      bytes.erase(0, static_cast<std::size_t>(n));
      headStarted_ = true;
      return;
    }
    headStarted_ = false;
    pieces_.pop_front();
  }
}

std::optional<Clock::time_point> OutputQueue::NextDue() const {
  if (held_ || pieces_.empty()) return std::nullopt;
  return pieces_.front().due;
}

void TimerList::Cancel(Id id) {
  std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

void TimerList::RunDue(Clock::time_point now) {
  for (;;) {
    auto due = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
      return a.due < b.due || (a.due == b.due && a.id < b.id);
    });
    if (due == timers_.end() || due->due > now) return;
    auto fn = std::move(due->fn);
    const auto at = due->due;
    timers_.erase(due);
    fn(at);
  }
}

std::optional<Clock::time_point> TimerList::NextDue() const {
  std::optional<Clock::time_point> next;
  for (const Timer& t : timers_) {
    if (!next || t.due < *next) next = t.due;
  }
  return next;
}

}  // namespace zqv::sim
