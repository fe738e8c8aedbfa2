// A line that heals itself, through the component and the simulator: a modem that wedges is
// brought back by reopening its port, one that vanishes is found again when it comes back on
// another terminal under its ports entry, and one that stays away is given up; the host hears
// each step in order.

#include "zqv/worker/line_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_fixture.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::CallFixture;
using testing_support::PumpUntil;

class LineRecovery : public CallFixture {
 protected:
  LineRecovery() {
    zqv.SetLineRecovery(20000);
    zqv.SetOnLine([this](TObject*) {
      const TLineState state = zqv.LineState();
      events.push_back(state == TLineState::Down ? "down"
                       : state == TLineState::Up ? "up"
                                                 : "lost");
    });
    zqv.SetOnComplete([this](TObject*) {
      completions.push_back(zqv.TakeOperation());
      events.push_back(zqv.LastError() == 0 ? "ok" : "failed");
    });
  }
  bool WaitForEvents(std::size_t count) {
    return PumpUntil([&] { return events.size() >= count; }, 20s);
  }
  std::vector<std::string> events;  // line states and completions, as they came
};

// Wedged after the hang-up's ATH, the modem leaves the init string after it unanswered, then
// the next ATH: two in a row. The end codes and ATH do not wake it; the port closed and opened
// again does.
TEST_F(LineRecovery, AWedgedModemIsBroughtBackAndTheNextRequestRuns) {
  SetTimeScale(5);
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  sim->Update([](sim::Scenario& s) { s.wedgeAfter = 1; });
  events.clear();
  EXPECT_TRUE(Run([&] { zqv.HangUp(); })) << "its ATH was answered";
  EXPECT_FALSE(Run([&] { zqv.HangUp(); }));
  EXPECT_EQ(zqv.ErrorText(), kLineDownText);
  ASSERT_TRUE(WaitForEvents(4));
  EXPECT_EQ(events, (std::vector<std::string>{"ok", "down", "failed", "up"}));
  EXPECT_EQ(zqv.LineState(), TLineState::Up);
  EXPECT_TRUE(zqv.IsPortOpen());
  EXPECT_NE(sim->Snapshot().wire.find("\x10!\x10\x03"), std::string::npos);
  EXPECT_TRUE(Run([&] { zqv.Dial("5551234"); })) << zqv.ErrorText();
}

// Gone while the port is idle, the modem comes back on another terminal; the port's name finds
// it there.
TEST_F(LineRecovery, AVanishedModemIsFoundAgainUnderItsEntry) {
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  const std::string before = sim->DevicePath();
  events.clear();
  sim->Update([](sim::Scenario& s) { s.returnAfter = 1500ms; });
  sim->Vanish();
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
  EXPECT_NE(sim->DevicePath(), before);
  EXPECT_TRUE(zqv.IsPortOpen());
  EXPECT_TRUE(Run([&] { zqv.Dial("5551234"); })) << zqv.ErrorText();
  EXPECT_EQ(sim->Snapshot().dials, 1);
}

// Gone under a request and not back within the limit: the line is lost and the port closed.
TEST_F(LineRecovery, AModemThatStaysAwayIsGivenUp) {
  zqv.SetLineRecovery(600);
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  const auto lines = static_cast<int>(sim->CommandLines().size());
  sim->Update([lines](sim::Scenario& s) { s.vanishAfter = lines + 1; });
  events.clear();
  EXPECT_FALSE(Run([&] { zqv.HangUp(); }));
  EXPECT_EQ(zqv.ErrorText(), kPortGoneText);
  ASSERT_TRUE(WaitForEvents(3));
  EXPECT_EQ(events, (std::vector<std::string>{"down", "failed", "lost"}));
  EXPECT_FALSE(zqv.IsPortOpen());
  EXPECT_EQ(zqv.LineState(), TLineState::Lost);
}

// Without recovery asked for, a wedged modem fails every request, as it always has.
TEST_F(LineRecovery, WithoutRecoveryNothingIsTried) {
  zqv.SetLineRecovery(0);
  SetTimeScale(5);
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  sim->Update([](sim::Scenario& s) { s.wedgeAfter = 1; });
  Run([&] { zqv.HangUp(); });
  EXPECT_FALSE(Run([&] { zqv.HangUp(); }));
  EXPECT_FALSE(Run([&] { zqv.HangUp(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"ok", "ok", "failed", "failed"}));
  EXPECT_EQ(sim->Snapshot().wire.find("\x10!\x10\x03"), std::string::npos);
}

}  // namespace
}  // namespace zqv
