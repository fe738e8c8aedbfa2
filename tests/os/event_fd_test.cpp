// The waits on objects and a descriptor together (Linux).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "tests/os/hand_over.h"
#include "zqv/os/event.h"
#include "zqv/os/posix/wait_fd.h"

namespace zqv {
namespace {

TEST(Event, HandOversWithADescriptorLoseNoWakeUp) {
  int descriptors[2];
  ASSERT_EQ(pipe(descriptors), 0);
  const int quiet = descriptors[0];  // never readable: the wait runs on the objects alone
  EXPECT_EQ(testing_support::MissedHandOvers([quiet](const TEvent& e) {
              short revents = 0;
              return posix::WaitForObjectsOrFd({&e}, quiet, POLLIN, 1000, &revents);
            }),
            0);
  close(descriptors[0]);
  close(descriptors[1]);
}

}  // namespace
}  // namespace zqv
