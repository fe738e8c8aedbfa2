// Waits that busy-wait before they sleep.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/os/hand_over.h"
#include "zqv/os/event.h"
#include "zqv/os/posix/wait_fd.h"
#include "zqv/os/thread.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Far beyond any wait below: a spin that overran its wait would show.
constexpr std::uint32_t kLongSpinUs = 10'000'000;

bool SeveralCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1 &&
         std::thread::hardware_concurrency() > 1;
}

// Runs `body` on a thread of its own, so that its spin setting leaves the test's thread alone.
template <typename Body>
void OnThread(Body body) {
  std::thread t(body);
  t.join();
}

TEST(WaitSpin, OffByDefaultAndKeptPerThread) {
  EXPECT_EQ(WaitSpinMicroseconds(), 0u);
  if (!SeveralCpus()) GTEST_SKIP() << "one CPU: every spin is ignored";
  OnThread([] {
    EXPECT_EQ(SetWaitSpinMicroseconds(40), 40u);
    EXPECT_EQ(WaitSpinMicroseconds(), 40u);
    OnThread([] { EXPECT_EQ(WaitSpinMicroseconds(), 0u); });
    EXPECT_EQ(SetWaitSpinMicroseconds(0), 0u);
  });
  EXPECT_EQ(WaitSpinMicroseconds(), 0u);
}

TEST(WaitSpin, AThreadOnOneCpuKeepsNoSpin) {
  if (!SeveralCpus()) GTEST_SKIP() << "one CPU only";
  OnThread([] {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_FALSE(WaitsCanSpin());
    EXPECT_EQ(SetWaitSpinMicroseconds(50), 0u);
    EXPECT_EQ(WaitSpinMicroseconds(), 0u);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_TRUE(WaitsCanSpin());
    EXPECT_EQ(SetWaitSpinMicroseconds(50), 50u);
  });
}

TEST(WaitSpin, AThreadTakesItsSpinWhenItStarts) {
  if (!SeveralCpus()) GTEST_SKIP() << "one CPU: every spin is ignored";
  struct Probe final : TThread {
    ~Probe() override { WaitFor(); }
    void Execute() override { seen = WaitSpinMicroseconds(); }
    std::uint32_t seen = 99;
  };
  Probe probe;
  probe.SetSpinMicroseconds(30);
  probe.Resume();
  probe.WaitFor();
  EXPECT_EQ(probe.seen, 30u);
  EXPECT_EQ(WaitSpinMicroseconds(), 0u);
}

TEST(WaitSpin, ASpinningWaitEndsOnASignalOrItsLimit) {
  if (!SeveralCpus()) GTEST_SKIP() << "one CPU: every spin is ignored";
  OnThread([] {
    ASSERT_EQ(SetWaitSpinMicroseconds(kLongSpinUs), kLongSpinUs);
    TEvent idle, stop;
    std::thread setter([&] {
      std::this_thread::sleep_for(20ms);
      stop.Set();
    });
    const auto start = Clock::now();
    EXPECT_EQ(WaitForObjects({&idle, &stop}, kInfinite), 1);
    setter.join();
    EXPECT_EQ(WaitForObjects({&idle}, 20), kWaitTimeout);
    EXPECT_EQ(WaitForObjects({&idle}, 0), kWaitTimeout);
    EXPECT_LT(Clock::now() - start, 5s) << "a spin outlasted its wait";
  });
}

TEST(WaitSpin, ASpinningDescriptorWaitEndsOnStopDataOrItsLimit) {
  if (!SeveralCpus()) GTEST_SKIP() << "one CPU: every spin is ignored";
  OnThread([] {
    ASSERT_EQ(SetWaitSpinMicroseconds(kLongSpinUs), kLongSpinUs);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    TEvent stop;
    short revents = 0;
    const auto start = Clock::now();
    EXPECT_EQ(posix::WaitForObjectsOrFd({&stop}, fds[0], POLLIN, 20, &revents), kWaitTimeout);
    std::thread writer([&] {
      std::this_thread::sleep_for(20ms);
      ASSERT_EQ(write(fds[1], "x", 1), 1);
    });
    EXPECT_EQ(posix::WaitForObjectsOrFd({&stop}, fds[0], POLLIN, kInfinite, &revents), 1);
    EXPECT_NE(revents & POLLIN, 0);
    writer.join();
    char byte;
    ASSERT_EQ(read(fds[0], &byte, 1), 1);
    std::thread stopper([&] {
      std::this_thread::sleep_for(20ms);
      stop.Set();
    });
    EXPECT_EQ(posix::WaitForObjectsOrFd({&stop}, fds[0], POLLIN, kInfinite, &revents), 0);
    stopper.join();
    EXPECT_LT(Clock::now() - start, 5s) << "a spin outlasted its wait";
    close(fds[0]);
    close(fds[1]);
  });
}

// Short spins, so that some hand-overs land in a spin and some in a sleep.
TEST(WaitSpin, HandOversLoseNoWakeUp) {
  EXPECT_EQ(testing_support::MissedHandOvers([](const TEvent& e) {
              SetWaitSpinMicroseconds(3);
              return WaitForObjects({&e}, 2000);
            }),
            0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(testing_support::MissedHandOvers([&](const TEvent& e) {
              SetWaitSpinMicroseconds(3);
              short revents = 0;
              return posix::WaitForObjectsOrFd({&e}, fds[0], POLLIN, 2000, &revents);
            }),
            0);
  SetWaitSpinMicroseconds(0);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace zqv
