// A call that rings while the modem is still being set up after a hang-up: its RING and
// caller-ID lines arrive inside the answer to a set-up command, and must still make the ring
// and its caller known.

#include <gtest/gtest.h>

#include "tests/support/component_fixture.h"

namespace zqv {
namespace {

using testing_support::ComponentFixture;

using RingDuringSetUp = ComponentFixture;

TEST_F(RingDuringSetUp, TheCallerOfARingInASetUpAnswerIsKept) {
  Open();
  std::string caller;
  zqv.SetOnRing([&](TObject*) {
    ++rings;
    caller = zqv.CallerNumber();
  });
  zqv.HangUp();
  ASSERT_EQ(NextCommand(), "ATH\r");
  peer.Send("\r\nOK\r\n");
  ASSERT_EQ(NextCommand(), "ATZ\r");
  // The next call rings before the init string is answered; its caller ID comes with it.
  peer.Send("\r\nRING\r\n\r\nDATE=1222\r\nTIME=1015\r\nNMBR=5550000\r\nNAME=BOB\r\n\r\nOK\r\n");
  ASSERT_TRUE(AwaitCompletions(completions.size() + 1));
  ASSERT_TRUE(testing_support::PumpUntil([&] { return rings >= 1; }, std::chrono::seconds(5)));
  EXPECT_EQ(caller, "5550000");
  EXPECT_EQ(zqv.CallerName(), "BOB");
}

}  // namespace
}  // namespace zqv
