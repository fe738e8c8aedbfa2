// A modem unplugged while the program waits for a call: the wait ends at once and says so,
// instead of waiting for a ring that cannot come. And a fax through a modem of the ITU set.

#include <filesystem>

#include "tests/e2e_cli/cli_fixture.h"
#include "tests/support/ringing_call.h"

namespace zqv::cli::testing {
namespace {

constexpr const char* kGone = "error \"The modem's port is gone\"";

using PortGoneTest = CliFixture;

TEST_F(PortGoneTest, WaitRingEndsAtOnce) {
  StartModem();
  // The limit is far longer than the test may take: only the unplugging can end the wait.
  auto cli = Start({"open", "wait-ring", "600000", "close"});
  ASSERT_TRUE(cli->WaitForOut("step 1 open: ok", 10s)) << Printed(*cli);
  modem->Vanish();
  EXPECT_EQ(cli->Finish(10s), 12) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(cli->Out(), {std::string("step 2 wait-ring 600000: failed, digits "
                                                    "\"\", ") +
                                        kGone}));
}

TEST_F(PortGoneTest, AnswerMachineEndsAtOnceAfterItsLastCall) {
  sim::Scenario scenario = FastScenario();
  scenario.callerIdOn = true;
  StartModem(scenario);
  const std::filesystem::path messages = Dir() / "messages";
  std::filesystem::create_directories(messages);
  // The machine waits a second for the modem to come back, then ends.
  auto cli = Start({"--line-recovery", "1", "answer-machine", "--greeting", VoiceFile(100),
                    "--messages", messages.string()});
  ASSERT_TRUE(modem->WaitForCommand("AT&H1", 10s));
  sim::IncomingCall call = testing_support::RingingCall("5551234", "ALICE");
  call.hangUpInGreeting = std::chrono::milliseconds(40);
  modem->QueueCall(call);
  // Once the call is logged, the machine waits for the next one.
  ASSERT_TRUE(cli->WaitForOut("call 1: ", 20s)) << Printed(*cli);
  modem->Vanish();
  EXPECT_EQ(cli->Finish(10s), 11) << Printed(*cli);
  EXPECT_NE(cli->Err().find(kGone), std::string::npos) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(cli->Err(), {"zqv: line down", "zqv: line lost"})) << cli->Err();
}

using ItuFaxTest = CliFixture;

TEST_F(ItuFaxTest, AFaxGoesOutThroughAModemOfTheItuSet) {
  CliProcess cli({"--simulate", "--dialect", "v253", "open", "fax", "5551234", "test.fax", "close"},
                 {});
  EXPECT_EQ(cli.Finish(15s), 0) << Printed(cli);
  EXPECT_TRUE(LinesInOrder(cli.Out(), {"modem: AT+FCLASS=2.0<CR><CR><LF>OK", "samples/test.fax: ok",
                                       "step 3 close: ok"}));
  EXPECT_EQ(cli.Out().find("AT#"), std::string::npos) << "no command of the \"#\" set";
}

}  // namespace
}  // namespace zqv::cli::testing
