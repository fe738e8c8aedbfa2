#pragma once

#include <chrono>
#include <climits>

namespace zqv::sim {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline as a poll() timeout: rounded up, so that a wait never
// wakes just before its deadline and spins; 0 once it has passed.
inline int PollTimeoutUntil(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Blocks until the deadline (poll on no descriptors, restarted after signals).
void PauseUntil(Clock::time_point deadline);

}  // namespace zqv::sim
