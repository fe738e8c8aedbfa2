// The Win32 parts of the layer that the portable suites cannot see: the notice window as a
// host's own message loop meets it, its handle, waits that take a kernel handle, what a thread
// leaves as it ends, and thread priorities.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/os/hand_over.h"
#include "zqv/os/notice_window.h"
#include "zqv/os/thread.h"
#include "zqv/os/win32/handle.h"
#include "zqv/os/win32/message_queue_handle.h"
#include "zqv/os/win32/overlapped.h"
#include "zqv/os/win32/port_setup.h"
#include "zqv/os/win32/wait_handle.h"

namespace zqv {
namespace {

TEST(Win32NoticeWindow, ItsNoticesRunFromTheHostsOwnMessageLoopInPostingOrder) {
  std::vector<std::uint32_t> seen;
  TNoticeWindow window([&](TMessage& m) { seen.push_back(m.Message); });
  const TNoticeWindowHandle handle = window.Handle();
  std::thread([&] {
    for (std::uint32_t i = 1; i <= 3; ++i) ASSERT_TRUE(handle.Post(TMessage{i, 0, 0, {}}));
  }).join();
  // What a GUI program does: nothing of the library is called here.
  MSG msg;
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (seen.size() < 3 && GetTickCount64() < deadline) {
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLPOSTMESSAGE) == WAIT_OBJECT_0) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(WaitForSingleObject(MessageQueueHandle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Win32NoticeWindow, ItsHandleIsSignalledExactlyWhileNoticesWait) {
  int ran = 0;
  TNoticeWindow window([&](TMessage&) { ++ran; });
  const HANDLE waitable = MessageQueueHandle();
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(waitable), MessageQueueWaitable().Handle());
  EXPECT_EQ(WaitForSingleObject(waitable, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  std::thread([h = window.Handle()] { h.Post(TMessage{7, 0, 0, {}}); }).join();
  EXPECT_EQ(WaitForSingleObject(waitable, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(WaitMessage(0));
  EXPECT_EQ(ProcessMessages(), 1);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(WaitForSingleObject(waitable, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(WaitMessage(0));
  // The window message sent along finds nothing left to run.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(ran, 1);
}

// Takes the window messages waiting in this thread's queue, the last into `last`; their count.
int TakeWindowMessages(MSG& last) {
  int count = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    last = msg;
    ++count;
  }
  return count;
}

void DispatchWindowMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(Win32NoticeWindow, AConsoleHostThatNeverTakesWindowMessagesHasOneWaitingAtMost) {
  int ran = 0;
  TNoticeWindow window([&](TMessage&) { ++ran; });
  DispatchWindowMessages();
  // Round by round, as a console host runs the notices: the queue empties between posts.
  for (int round = 0; round < 150; ++round) {
    std::thread([h = window.Handle()] { h.Post(TMessage{1, 0, 0, {}}); }).join();
    ASSERT_TRUE(WaitMessage(0));
    ASSERT_EQ(ProcessMessages(), 1);
  }
  EXPECT_EQ(ran, 150);
  MSG last{};
  ASSERT_EQ(TakeWindowMessages(last), 1);
  // Once that one is dispatched, the next notice sends one again, and a GUI loop runs it.
  DispatchMessageW(&last);
  EXPECT_EQ(ran, 150);
  std::thread([h = window.Handle()] { h.Post(TMessage{2, 0, 0, {}}); }).join();
  DispatchWindowMessages();
  EXPECT_EQ(ran, 151);
}

TEST(Win32NoticeWindow, AHandlerThatRunsAMessageLoopRunsNoOtherNoticeInsideIt) {
  std::vector<std::string> order;
  int depth = 0;
  TNoticeWindow window([&](TMessage& m) {
    ++depth;
    order.push_back(std::to_string(m.Message) + (depth > 1 ? " nested" : ""));
    // A modal dialog's loop, as a handler may run one: it dispatches the wake-up message.
    if (m.Message == 1) DispatchWindowMessages();
    --depth;
  });
  DispatchWindowMessages();
  std::thread([h = window.Handle()] {
    h.Post(TMessage{1, 0, 0, {}});
    h.Post(TMessage{2, 0, 0, {}});
  }).join();
  EXPECT_EQ(ProcessMessages(), 2);
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2"}));
}

// Threads that waited and had a host queue free both as they end. Under the prefix's free
// checking, a destructor that ran from freed thread storage crashes this program.
TEST(Win32ThreadEnd, ThreadsThatWaitedAndPumpedEndCleanly) {
  for (int i = 0; i < 50; ++i) {
    std::thread([] {
      TEvent event;
      event.Set();
      ASSERT_EQ(WaitForObjects({&event}, 0), 0);
      int ran = 0;
      TNoticeWindow window([&](TMessage&) { ++ran; });
      ASSERT_TRUE(window.Handle().Post(TMessage{1, 0, 0, {}}));
      EXPECT_EQ(ProcessMessages(), 1);
      EXPECT_EQ(ran, 1);
    }).join();
  }
}

// Asked for time-critical, a thread gets the highest normal level: Windows' own time-critical
// level is not throttled, so a runaway link thread would starve the system.
TEST(Win32Thread, ATimeCriticalThreadRunsAtTheHighestNormalLevel) {
  struct Probe final : TThread {
    ~Probe() override { WaitFor(); }
    void Execute() override { priority = GetThreadPriority(GetCurrentThread()); }
    int priority = THREAD_PRIORITY_ERROR_RETURN;
  };
  Probe normal, raised;
  raised.SetPriority(TThreadPriority::TimeCritical);
  normal.Resume();
  raised.Resume();
  ASSERT_TRUE(normal.WaitFor(5000));
  ASSERT_TRUE(raised.WaitFor(5000));
  EXPECT_EQ(normal.priority, THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(raised.priority, THREAD_PRIORITY_HIGHEST);
}

// An operation the system never ends (as a driver that ignores the cancel of a comm-event
// wait) is given up after the limit, and one that ends is taken.
TEST(Win32Overlapped, AnAbandonedOperationIsWaitedForOnlyUpToItsLimit) {
  const win32::Handle file(
      CreateFileW(L"NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
  ASSERT_TRUE(file);
  // Marked pending as the system marks an operation in progress, but nothing will end it.
  win32::TOverlapped never;
  never.ov.Internal = STATUS_PENDING;
  never.pending = true;
  EXPECT_FALSE(win32::Abandon(file.Get(), never, 50));
  EXPECT_TRUE(never.pending);
  win32::TOverlapped ended;
  ended.pending = true;
  SetEvent(ended.ov.hEvent);
  EXPECT_TRUE(win32::Abandon(file.Get(), ended, 50));
  EXPECT_FALSE(ended.pending);
}

TEST(Win32Overlapped, WaitsThatEndAtOnceAreTakenAsAGoneDeviceOnlyInABurst) {
  win32::TAbortBudget burst;
  for (int i = 0; i < win32::TAbortBudget::kMost; ++i) ASSERT_TRUE(burst.Take(5000)) << i;
  EXPECT_FALSE(burst.Take(5000 + win32::TAbortBudget::kWindowMs - 1));
  // Spread out, as Wine's ends of every wait a few milliseconds apart, they never run out.
  win32::TAbortBudget spread;
  for (std::uint64_t ms = 0; ms < 20000; ms += 3) ASSERT_TRUE(spread.Take(ms)) << ms;
}

// A device that opens but refuses the link's set-up says which call failed.
TEST(Win32PortSetup, ARefusedSetUpCallIsNamed) {
  const win32::Handle file(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
  ASSERT_TRUE(file);
  const auto refused = win32::SetUpPort(file.Get(), 16384);
  ASSERT_TRUE(refused.has_value());
  EXPECT_NE(refused->find("the port refused its queue sizes (SetupComm: "), std::string::npos)
      << *refused;
}

TEST(Win32Wait, ObjectsComeBeforeTheHandleAndEitherWakesAWait) {
  const win32::Handle io = win32::MakeEvent(true);
  TEvent stop;
  EXPECT_EQ(win32::WaitForObjectsOrHandle({&stop}, io.Get(), 0), kWaitTimeout);
  SetEvent(io.Get());
  EXPECT_EQ(win32::WaitForObjectsOrHandle({&stop}, io.Get(), 0), 1);
  stop.Set();
  EXPECT_EQ(win32::WaitForObjectsOrHandle({&stop}, io.Get(), 0), 0);
  stop.Reset();
  ResetEvent(io.Get());
  std::thread setter([&] {
    Sleep(20);
    stop.Set();
  });
  EXPECT_EQ(win32::WaitForObjectsOrHandle({&stop}, io.Get(), 5000), 0);
  setter.join();
  std::thread signaller([&] {
    Sleep(20);
    SetEvent(io.Get());
  });
  stop.Reset();
  EXPECT_EQ(win32::WaitForObjectsOrHandle({&stop}, io.Get(), 5000), 1);
  signaller.join();
}

TEST(Win32Wait, HandOversWithAHandleLoseNoWakeUp) {
  const win32::Handle quiet = win32::MakeEvent(true);  // never signalled: the objects decide
  EXPECT_EQ(testing_support::MissedHandOvers([&quiet](const TEvent& e) {
              return win32::WaitForObjectsOrHandle({&e}, quiet.Get(), 1000);
            }),
            0);
}

}  // namespace
}  // namespace zqv
