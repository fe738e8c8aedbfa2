// The command-line host's watch of console events on Windows.
#include "tools/zqv/signal_watch.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace zqv::cli {
namespace {

// The console runs its handlers on a thread of its own, which may still be setting the event
// as the watch goes: the event outlives the watch, so that set lands on it and on nothing else.
TEST(Win32SignalWatch, ItsEventOutlivesTheWatchAndANewWatchStartsClear) {
  HANDLE event = nullptr;
  {
    SignalWatch watch;
    event = watch.Event();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(watch.Take(), 0);
  }
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(event, &flags)) << "the event was closed with the watch";
  SetEvent(event);  // a handler's late set
  SignalWatch next;
  EXPECT_EQ(WaitForSingleObject(next.Event(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(next.Take(), 0);
}

}  // namespace
}  // namespace zqv::cli
