// The Win32 parts of the layer that the portable suites cannot see: the notice window as a
// host's own message loop meets it, its handle, and waits that take a kernel handle.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/os/hand_over.h"
#include "zqv/os/notice_window.h"
#include "zqv/os/win32/handle.h"
#include "zqv/os/win32/message_queue_handle.h"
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
