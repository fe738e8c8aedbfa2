// The worker on one CPU, where POSIX lets a test pin the process and raise a thread's policy.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/one_cpu.h"
#include "tests/support/worker_fixture.h"
#include "zqv/os/clock.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::WorkerFixture;

using Protocol = WorkerFixture;

// An answer that comes before the worker starts waiting must still count: thousands of
// commands against a peer that answers at once, all on one CPU, where a thread that hands a
// command on is often preempted before it waits; with many cores it rarely is.
TEST_F(Protocol, AnswersThatComeAtOnceAreNeverLost) {
  testing_support::OneCpu oneCpu;
  ASSERT_TRUE(oneCpu.Pinned());
  Start();
  OpenPort();
  SetTimeScale(20);  // a lost answer would show as a 3 s wait, not a minute
  std::atomic<bool> done{false};
  std::thread answerer([&] {
    // An instant modem: the answer beats every normal thread, the worker included, where the
    // process may use a real-time policy.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);
    while (!done) {
      if (auto line = peer.ReadUntil("\r", 100ms)) peer.Send("\r\nVCON\r\n");
    }
  });
  constexpr int kCommands = 2000;
  int answered = 0;
  // The first lost answer ends the run: each costs a whole time limit.
  while (answered < kCommands) {
    worker.Post(worker_queue::UM_DIAL, {.number = "5551234"});
    if (!AwaitComplete(30s) || !completion.result) break;
    ++answered;
  }
  done = true;
  answerer.join();
  EXPECT_EQ(answered, kCommands);
}

}  // namespace
}  // namespace zqv
