// Ctrl-C in the middle of a call: the program hangs up, closes the port and says where it was.

#include <signal.h>

#include <algorithm>

#include "tests/e2e_cli/cli_fixture.h"

namespace zqv::cli::testing {
namespace {

// The command lines that came after the last dial.
std::vector<std::string> LinesAfterDial(const sim::SimModem& modem) {
  const auto lines = modem.CommandLines();
  auto dial = std::find_if(lines.rbegin(), lines.rend(),
                           [](const std::string& line) { return line.starts_with("ATD"); });
  return {dial.base(), lines.end()};
}

using InterruptTest = CliFixture;

TEST_F(InterruptTest, CtrlCDuringADigitWaitHangsUpAndCloses) {
  StartModem();
  auto cli = Start({"open", "dial", "5551234", "dtmf", "3", "60000", "hangup", "close"});
  ASSERT_TRUE(cli->WaitForOut("step 2 dial 5551234: ok", 10s)) << Printed(*cli);
  cli->Signal(SIGINT);

  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);
  EXPECT_TRUE(
      LinesInOrder(cli->Out(), {"on the way out, hangup: ok", "on the way out, close: ok"}));
  EXPECT_NE(cli->Err().find("interrupted in step 3 (dtmf 3 60000)"), std::string::npos)
      << cli->Err();
  const auto after = LinesAfterDial(*modem);
  EXPECT_NE(std::find(after.begin(), after.end(), "ATH\r"), after.end());
}

TEST_F(InterruptTest, CtrlCDuringAPlayStopsItEarly) {
  StartModem();
  // A minute at the fast modem's pace: far more than a loaded machine can hand over before
  // the interrupt is seen, so the frames played show that the play was cut short.
  constexpr int kFrames = 30000;
  const std::string voice = VoiceFile(kFrames);
  auto cli = Start({"open", "dial", "5551234", "play", voice, "hangup", "close"});
  ASSERT_TRUE(cli->WaitForOut("<CR><LF>CONNECT<CR><LF>", 10s)) << Printed(*cli);
  cli->Signal(SIGINT);

  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);
  EXPECT_TRUE(
      LinesInOrder(cli->Out(), {"step 3 play " + voice + ": interrupted",
                                "on the way out, hangup: ok", "on the way out, close: ok"}));
  const sim::Recording record = modem->Snapshot();
  ASSERT_EQ(record.transmits.size(), 1u);
  EXPECT_TRUE(record.transmits[0].ended);
  EXPECT_LT(record.transmits[0].goodFrames, kFrames);
}

}  // namespace
}  // namespace zqv::cli::testing
