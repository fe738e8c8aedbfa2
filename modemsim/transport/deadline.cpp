#include "modemsim/transport/deadline.h"

#include <poll.h>

namespace zqv::sim {

void PauseUntil(Clock::time_point deadline) {
  for (int timeout = PollTimeoutUntil(deadline); timeout > 0;
       timeout = PollTimeoutUntil(deadline)) {
    ::poll(nullptr, 0, timeout);
  }
}

}  // namespace zqv::sim
