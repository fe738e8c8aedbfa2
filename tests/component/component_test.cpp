#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/support/component_fixture.h"
#include "tests/support/link_lock.h"
#include "tests/support/ports_dir.h"
#include "zqv/component/tzqv_inside.h"
#include "zqv/os/clock.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::ComponentFixture;

TEST(Component, StateRightAfterCreate) {
  TZQV zqv(nullptr);
  EXPECT_TRUE(zqv.IsReady());
  EXPECT_FALSE(zqv.IsPortOpen());
  EXPECT_EQ(zqv.TakeOperation(), 0);
  EXPECT_EQ(zqv.LastError(), -1);
  EXPECT_EQ(zqv.GetResponse(), "");
  EXPECT_EQ(zqv.EndOfInput(), "");
  EXPECT_EQ(zqv.Settings(), "38400,n,8,1");
  EXPECT_EQ(TZQVInside::Link(zqv).FSettings, "57600,n,8,1");
  EXPECT_EQ(TZQVInside::Link(zqv).PortName(), "COM1");
  EXPECT_EQ(zqv.InitString(), "AT&H1&R2&I0#CLS=8#VLS=0");
  EXPECT_EQ(TZQVInside::Worker(zqv).InitString(), "AT&H1&R2&I0#CLS=8#VLS=0");
  EXPECT_EQ(TZQVInside::Worker(zqv).FaxSetup(), "AT+FCC=1,3,0,2,0");
  EXPECT_EQ(zqv.CommPort(), 1);
  EXPECT_FALSE(zqv.OnComplete());
  EXPECT_EQ(zqv.Width(), 28);
  EXPECT_EQ(zqv.Height(), 28);
  EXPECT_FALSE(zqv.Visible());
  using F = TControlStyleFlag;
  EXPECT_EQ(zqv.ControlStyle(), TControlStyle({F::csFramed, F::csSetCaption, F::csFixedWidth,
                                               F::csFixedHeight, F::csNoStdEvents}));
}

TEST(Component, PropertiesReachTheWorkerAndTheLink) {
  TZQV zqv(nullptr);
  zqv.SetSettings("9600,n,8,1");
  EXPECT_EQ(TZQVInside::Link(zqv).FSettings, "9600,n,8,1");
  zqv.SetCommPort(12);
  EXPECT_EQ(TZQVInside::Link(zqv).PortName(), "COM12");
  zqv.SetInitString("ATM0");
  EXPECT_EQ(TZQVInside::Worker(zqv).InitString(), "ATM0");
}

TEST(Component, PaintDrawsTheBuiltInPicture) {
  TZQV zqv(nullptr);
  zqv.Paint();
  TBitmap picture;
  picture.LoadFromResourceName("TZQV");
  ASSERT_EQ(picture.Width(), 28);
  ASSERT_EQ(picture.Height(), 28);
  int differentPixels = 0;
  std::uint32_t first = picture.Pixel(0, 0);
  for (int y = 0; y < 28; ++y) {
    for (int x = 0; x < 28; ++x) {
      EXPECT_EQ(zqv.Canvas().Pixel(x, y), picture.Pixel(x, y));
      differentPixels += picture.Pixel(x, y) != first;
    }
  }
  EXPECT_GT(differentPixels, 100) << "a real picture, not a blank";
  EXPECT_THROW(picture.LoadFromResourceName("NOPE"), EResNotFound);
}

using Requests = ComponentFixture;

TEST_F(Requests, EachRequestRecordsItsCodeOnceAndMarksTheWorkerBusy) {
  SetTimeScale(50);  // the closed port makes each request run out its limit
  struct Case {
    std::int32_t code;
    std::function<void()> request;
  } cases[] = {
      {opHangUp, [&] { zqv.HangUp(); }},
      {opPlay, [&] { zqv.PlayFiles("", 1000); }},
      {opDTMF, [&] { zqv.WaitDTMF(1, 10000); }},
      {opDial, [&] { zqv.Dial("1"); }},
      {opClose, [&] { zqv.OpenPort(false); }},
      {opFaxDial, [&] { zqv.FaxDial("1"); }},
      {opFaxSend, [&] { zqv.SendFaxFiles("", 1000); }},
  };
  for (const Case& c : cases) {
    c.request();
    // A close of a closed port may already be done; every other request here waits a while.
    if (c.code != opClose) {
      EXPECT_FALSE(zqv.IsReady()) << c.code;
    }
    EXPECT_EQ(zqv.TakeOperation(), c.code);
    EXPECT_EQ(zqv.TakeOperation(), 0);
    completions.clear();
    ASSERT_TRUE(AwaitCompletions(1, 20s)) << c.code;
    EXPECT_TRUE(readyInComplete.back());
    EXPECT_EQ(zqv.LastError(), -1);
  }
}

TEST_F(Requests, OpenDialHangUpAndClose) {
  Open();
  EXPECT_TRUE(zqv.IsPortOpen());
  EXPECT_EQ(completions, std::vector<std::int32_t>{opOpen});
  EXPECT_EQ(responses, std::vector<std::string>{"\r\nOK\r\n"});
  zqv.Dial("5551234");
  EXPECT_EQ(NextCommand(), "ATD5551234\r");
  peer.Send("\r\nVCON\r\n");
  ASSERT_TRUE(AwaitCompletions(2));
  EXPECT_EQ(zqv.LastError(), 0);
  zqv.SetCommPort(3);  // only the next open uses it
  zqv.HangUp();
  EXPECT_EQ(NextCommand(), "ATH\r");
  peer.Send("\r\nOK\r\n");
  EXPECT_EQ(NextCommand(), "ATZ\r");
  peer.Send("\r\nOK\r\n");
  ASSERT_TRUE(AwaitCompletions(3));
  EXPECT_EQ(zqv.LastError(), 0);
  zqv.OpenPort(false);
  ASSERT_TRUE(AwaitCompletions(4));
  EXPECT_FALSE(zqv.IsPortOpen());
  EXPECT_EQ(zqv.LastError(), -1) << "the close sets no result";
  EXPECT_EQ(completions, (std::vector<std::int32_t>{opOpen, opDial, opHangUp, opClose}));
}

TEST_F(Requests, DtmfDigitsLoseOneTrailingEndOfInputCharacter) {
  Open();
  struct Case {
    const char* endOfInput;
    const char* pressed;
    std::int32_t count;
    const char* digits;
  } cases[] = {
      {"#", "12#", 3, "12"}, {"#", "1#2", 3, "1#2"}, {"#", "#", 3, ""},
      {"", "12#", 3, "12#"}, {"#*", "12#", 3, "12"}, {"*#", "12#", 3, "12#"},
  };
  for (const Case& c : cases) {
    zqv.SetEndOfInput(c.endOfInput);
    const std::size_t before = completions.size();
    zqv.WaitDTMF(c.count, 10000);
    std::this_thread::sleep_for(20ms);
    Press(c.pressed);
    ASSERT_TRUE(AwaitCompletions(before + 1));
    EXPECT_EQ(zqv.GetDTMF(), c.digits) << c.pressed << " with " << c.endOfInput;
    EXPECT_EQ(zqv.GetDTMF(), "");
  }
}

TEST_F(Requests, AnEmptyEndOfInputReachesTheWorkerAsByte255) {
  Open();
  zqv.SetEndOfInput("");
  zqv.WaitDTMF(3, 10000);
  std::this_thread::sleep_for(20ms);
  Press("1\xff");
  // The wait ends on the byte, before its count and far before its limit.
  ASSERT_TRUE(AwaitCompletions(completions.size() + 1, 5s));
  EXPECT_EQ(zqv.LastError(), -1);
  EXPECT_EQ(zqv.GetDTMF(), "1\xff");
}

TEST_F(Requests, QueuedRequestsRunWithTheirOwnValuesAndReportTheirOwnResults) {
  Open();
  // The first wait holds the worker while the others queue up behind it; the notices are
  // pumped only at the end, when every request has run.
  zqv.WaitDTMF(1, 10000);
  zqv.Dial("111");
  zqv.HangUp();
  zqv.Dial("222");
  zqv.WaitDTMF(2, 10000);
  Press("5");
  EXPECT_EQ(NextCommand(), "ATD111\r");
  peer.Send("\r\nVCON\r\n");
  EXPECT_EQ(NextCommand(), "ATH\r");
  peer.Send("\r\nERROR\r\n");
  EXPECT_EQ(NextCommand(), "ATZ\r");
  peer.Send("\r\nOK\r\n");
  EXPECT_EQ(NextCommand(), "ATD222\r");
  peer.Send("\r\nBUSY\r\n");
  std::this_thread::sleep_for(20ms);
  Press("67");
  ASSERT_TRUE(AwaitCompletions(6));
  EXPECT_EQ(errorInComplete, (std::vector<std::int32_t>{0, 0, 0, -1, -1, 0}));
  EXPECT_EQ(zqv.GetDTMF(), "67");
}

TEST_F(Requests, QueuedPlaysSendTheirOwnData) {
  Open();
  const std::string dir = testing_support::PrivateFilesDir();
  const std::string frame(33, '\xd5');
  const std::vector<std::pair<std::string, int>> files = {{dir + "zqv_short.raw", 10},
                                                          {dir + "zqv_long.raw", 40}};
  for (const auto& [name, frames] : files) {
    std::ofstream out(name, std::ios::binary);
    for (int i = 0; i < frames; ++i) out << frame;
  }
  zqv.WaitDTMF(1, 10000);  // holds the worker while both plays queue up
  zqv.PlayFiles(files[0].first, 30000);
  zqv.PlayFiles(files[1].first, 30000);
  Press("5");
  for (const auto& [name, frames] : files) {
    EXPECT_EQ(NextCommand(), "AT#VTX\r");
    peer.Send("\r\nCONNECT\r\n");
    const auto data = peer.ReadUntil("\x10\x03", 5s);
    ASSERT_TRUE(data) << name;
    EXPECT_EQ(data->size(), frames * 38u + 2) << name;
    peer.Send("\r\nVCON\r\n");
  }
  ASSERT_TRUE(AwaitCompletions(4));
  EXPECT_EQ(errorInComplete, (std::vector<std::int32_t>{0, 0, 0, 0}));
  for (const auto& file : files) std::remove(file.first.c_str());
}

TEST_F(Requests, ACompletionReadAsTheNextRequestRunsGivesItsOwnResult) {
  zqv.OpenPort(true);
  zqv.OpenPort(true);
  ASSERT_EQ(NextCommand(), "ATZ\r");
  peer.Send("\r\nOK\r\n");
  ASSERT_EQ(NextCommand(), "ATZ\r");  // the second open now waits for its answer
  ASSERT_TRUE(AwaitCompletions(1));
  EXPECT_EQ(zqv.LastError(), -1) << "the second open has not completed";
  peer.Send("\r\nERROR\r\n");
  ASSERT_TRUE(AwaitCompletions(2));
  EXPECT_EQ(errorInComplete, (std::vector<std::int32_t>{0, 0}));
}

TEST_F(Requests, CallsFromAnotherThreadAreRefused) {
  const std::function<void()> calls[] = {
      [&] { zqv.Dial("1"); },
      [&] { zqv.FaxDial("1"); },
      [&] { zqv.OpenPort(true); },
      [&] { zqv.WaitDTMF(1, 1000); },
      [&] { zqv.HangUp(); },
      [&] { zqv.PlayFiles("", 1000); },
      [&] { zqv.SendFaxFiles("", 1000); },
      [&] { zqv.Stop(); },
      [&] { zqv.SetCommPort(3); },
      [&] { zqv.SetSettings("9600,n,8,1"); },
      [&] { zqv.SetInitString("ATM0"); },
      [&] { zqv.SetEndOfInput("*"); },
      [&] { zqv.SetOnComplete({}); },
      [&] { zqv.Settings(); },
      [&] { zqv.LastError(); },
      [&] { zqv.ErrorText(); },
      [&] { zqv.IsReady(); },
      [&] { zqv.IsPortOpen(); },
      [&] { zqv.TakeOperation(); },
      [&] { zqv.GetDTMF(); },
      [&] { zqv.GetResponse(); },
  };
  std::thread other([&] {
    for (std::size_t i = 0; i < std::size(calls); ++i) {
      EXPECT_THROW(calls[i](), std::logic_error) << "call " << i;
    }
  });
  other.join();
  // Nothing reached the worker or changed.
  EXPECT_TRUE(zqv.IsReady());
  EXPECT_EQ(zqv.TakeOperation(), 0);
  EXPECT_EQ(zqv.CommPort(), kCom);
  EXPECT_EQ(peer.ReadFor(50ms), "");
  EXPECT_TRUE(zqv.OnComplete());
}

TEST_F(Requests, StopWithTheLinkClosedOrIdleChangesNothing) {
  zqv.Stop();
  EXPECT_TRUE(zqv.IsReady());
  EXPECT_EQ(zqv.TakeOperation(), 0);
  Open();
  zqv.Stop();
  EXPECT_EQ(peer.ReadFor(50ms), "");
}

TEST_F(Requests, StopEndsAPlayAfterTheChunkInProgress) {
  Open();
  const std::string name = testing_support::PrivateFilesDir() + "zqv_stop.raw";
  {
    std::ofstream out(name, std::ios::binary);
    const std::string frame(33, '\xd5');
    for (int i = 0; i < 3000; ++i) out << frame;
  }
  zqv.PlayFiles(name, 30000);
  EXPECT_EQ(NextCommand(), "AT#VTX\r");
  peer.Send("\r\nCONNECT\r\n");
  ASSERT_TRUE(peer.ReadExactly(4096, 5s));
  zqv.Stop();
  const auto rest = peer.ReadUntil("\x10\x03", 5s);
  ASSERT_TRUE(rest);
  EXPECT_LT(rest->size(), 3000u * 38 / 2);
  EXPECT_EQ(peer.ReadFor(100ms), "") << "nothing after the terminator";
  peer.Send("\r\nVCON\r\n");
  ASSERT_TRUE(AwaitCompletions(2));
  EXPECT_EQ(zqv.LastError(), 0);
  std::remove(name.c_str());
}

TEST_F(Requests, DestroyingTheComponentDuringADialReturnsWithinASecond) {
  auto other = std::make_unique<TZQV>(nullptr);
  other->SetCommPort(kCom);
  other->SetInitString("ATZ");
  other->OpenPort(true);
  ASSERT_EQ(NextCommand(), "ATZ\r");
  peer.Send("\r\nOK\r\n");
  other->Dial("5551234");  // no answer: it would wait 60000 ms
  ASSERT_EQ(NextCommand(), "ATD5551234\r");
  const auto start = std::chrono::steady_clock::now();
  other.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  // Its notices were for a window that is gone: nothing runs, nothing crashes.
  ProcessMessages();
}

TEST_F(Requests, AWorkerThatDoesNotEndInASecondIsReleasedBeforeItsLinkAndStopEvent) {
  auto other = std::make_unique<TZQV>(nullptr);
  other->SetCommPort(kCom);
  // Hold the link lock from another thread, so that the worker's open is stuck in it.
  std::mutex ready;
  std::condition_variable cv;
  bool locked = false;
  std::thread holder([&, link = &TZQVInside::Link(*other)] {
    auto lock = TModemTestAccess::LockLink(*link);
    {
      std::lock_guard g(ready);
      locked = true;
      cv.notify_one();
    }
    std::this_thread::sleep_for(1500ms);
  });
  {
    std::unique_lock g(ready);
    cv.wait(g, [&] { return locked; });
  }
  other->OpenPort(true);
  const auto start = std::chrono::steady_clock::now();
  other.reset();  // waits 1000 ms, then for the worker's end
  const auto took = std::chrono::steady_clock::now() - start;
  holder.join();
  EXPECT_GE(took, 1000ms);
  ProcessMessages();
}

}  // namespace
}  // namespace zqv
