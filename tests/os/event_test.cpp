#include "zqv/os/event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/os/hand_over.h"
#include "zqv/os/clock.h"
#include "zqv/os/message_queue.h"
#include "zqv/os/thread.h"

namespace zqv {
namespace {

TEST(Event, ManualResetStaysSignalledUntilReset) {
  TEvent event;
  EXPECT_FALSE(event.IsSet());
  event.Set();
  EXPECT_EQ(WaitForObjects({&event}, 0), 0);
  EXPECT_EQ(WaitForObjects({&event}, 0), 0);
  event.Reset();
  EXPECT_EQ(WaitForObjects({&event}, 0), kWaitTimeout);
  EXPECT_TRUE(TEvent(true).IsSet());
}

TEST(Event, LowestSignalledIndexWins) {
  TEvent a, b, c;
  c.Set();
  b.Set();
  EXPECT_EQ(WaitForObjects({&a, &b, &c}, 1000), 1);
  a.Set();
  EXPECT_EQ(WaitForObjects({&a, &b, &c}, 1000), 0);
}

TEST(Event, MessageWaitingComesAfterTheEvents) {
  TEvent stop;
  TMessageQueue queue;
  EXPECT_EQ(WaitForObjects({&stop, &queue}, 0), kWaitTimeout);
  queue.Post(42, 1, 2);
  EXPECT_EQ(WaitForObjects({&stop, &queue}, 0), 1);
  stop.Set();
  EXPECT_EQ(WaitForObjects({&stop, &queue}, 0), 0);
  auto m = queue.Take();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Message, 42u);
  EXPECT_EQ(m->WParam, 1u);
  EXPECT_EQ(m->LParam, 2);
  EXPECT_FALSE(queue.Take());
}

TEST(Event, WaitWakesWhenAnotherThreadSignals) {
  TEvent a, b;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    b.Set();
  });
  EXPECT_EQ(WaitForObjects({&a, &b}, kInfinite), 1);
  setter.join();
}

TEST(Event, TimeoutRunsItsLimit) {
  TEvent never;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForObjects({&never}, 50), kWaitTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(Event, TimeScaleShortensWaitsAndSpeedsTheClock) {
  SetTimeScale(1000);
  TEvent never;
  const std::int64_t before = MonotonicMs();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForObjects({&never}, 60000), kWaitTimeout);
  const auto real = std::chrono::steady_clock::now() - start;
  const std::int64_t scaled = MonotonicMs() - before;
  SetTimeScale(1);
  EXPECT_LT(real, std::chrono::seconds(5));
  EXPECT_GE(scaled, 60000);
}

TEST(Event, EveryWaiterOfAnObjectWakes) {
  // More waiters than an object wakes without the heap. A waiter left asleep would wake at its
  // limit only after the event is reset again, and time out.
  constexpr int kWaiters = 7;
  TEvent go;
  std::vector<TEvent> done(kWaiters);
  std::vector<std::int32_t> results(kWaiters, -99);
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&, i] {
      results[i] = WaitForObjects({&go}, 3000);
      done[i].Set();
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  go.Set();
  for (TEvent& d : done) WaitForObjects({&d}, 300);
  go.Reset();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(results, std::vector<std::int32_t>(kWaiters, 0));
}

// The waits on objects alone; the waits that take a descriptor or handle as well have theirs
// beside the platform's tests.
TEST(Event, HandOversLoseNoWakeUp) {
  EXPECT_EQ(
      testing_support::MissedHandOvers([](const TEvent& e) { return WaitForObjects({&e}, 1000); }),
      0);
}

TEST(Event, AWakeForAThreadThatHasEndedHarmsNothing) {
  // Each waiter ends as soon as its wait does, while the setter may still be waking it.
  for (int i = 0; i < 200; ++i) {
    TEvent go;
    TMessageQueue queue;
    std::thread waiter([&] { WaitForObjects({&go, &queue}, 5000); });
    queue.Post(1);
    go.Set();
    waiter.join();
  }
  TEvent never;
  EXPECT_EQ(WaitForObjects({&never}, 1), kWaitTimeout);
}

TEST(MessageQueue, ClosedQueueRefusesAndFreesWhatItHeld) {
  TMessageQueue queue;
  EXPECT_TRUE(queue.Post(TMessage{1, 3, 0, MakeBlock(4)}));
  queue.Close();
  EXPECT_FALSE(queue.Post(2));
  EXPECT_FALSE(queue.Take());
}

class CountingThread final : public TThread {
 public:
  ~CountingThread() override { WaitFor(); }
  TEvent stop;
  int handled = 0;

 protected:
  void Execute() override {
    while (WaitForObjects({&stop, &OwnQueue()}, kInfinite) == 1) {
      while (auto m = OwnQueue().Take()) handled += static_cast<int>(m->Message);
    }
  }
};

TEST(Thread, MessagesPostedBeforeResumeAreKeptAndPostingAfterTheEndFails) {
  CountingThread thread;
  thread.Queue()->Post(1);
  thread.Queue()->Post(2);
  thread.SetPriority(TThreadPriority::TimeCritical);
  thread.Resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  thread.stop.Set();
  EXPECT_TRUE(thread.WaitFor(2000));
  EXPECT_EQ(thread.handled, 3);
  EXPECT_FALSE(thread.Queue()->Post(4));
}

TEST(Thread, WaitForWithALimitReportsAThreadStillRunning) {
  CountingThread thread;
  thread.Resume();
  EXPECT_FALSE(thread.WaitFor(20));
  thread.stop.Set();
  EXPECT_TRUE(thread.WaitFor(2000));
  EXPECT_TRUE(thread.Finished());
}

TEST(Thread, ABodyThatThrowsEndsItsThreadAndClosesItsQueue) {
  struct Thrower final : TThread {
    ~Thrower() override { WaitFor(); }
    void Execute() override { throw std::runtime_error("body"); }
  };
  Thrower never;
  EXPECT_TRUE(never.WaitFor(0)) << "a thread never resumed counts as ended";
  Thrower thread;
  thread.Resume();
  EXPECT_TRUE(thread.WaitFor(2000));
  EXPECT_TRUE(thread.Finished());
  EXPECT_FALSE(thread.Queue()->Post(1));
}

}  // namespace
}  // namespace zqv
