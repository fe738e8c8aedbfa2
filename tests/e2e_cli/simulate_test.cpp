// --simulate: the whole call with the simulated modem inside the program, on a machine
// without a modem.

#include "tests/e2e_cli/cli_fixture.h"

namespace zqv::cli::testing {
namespace {

using SimulateTest = CliFixture;

TEST_F(SimulateTest, VoiceCallGetsTheDigitsItWaitsFor) {
  const std::string voice = VoiceFile(10);
  CliProcess cli(
      {"--simulate", "open", "dial", "5551234", "play", voice, "dtmf", "3", "hangup", "close"}, {});
  EXPECT_EQ(cli.Finish(15s), 0) << Printed(cli);
  EXPECT_TRUE(LinesInOrder(cli.Out(), {"step 2 dial 5551234: ok", "step 3 play " + voice + ": ok",
                                       "step 4 dtmf 3: ok, digits \"123\"", "step 6 close: ok"}));
  EXPECT_NE(cli.Err().find("zqv: simulated modem on COM1"), std::string::npos) << cli.Err();
}

TEST_F(SimulateTest, SampleFilesAreFoundByTheirPlainNames) {
  CliProcess cli({"--simulate", "open", "fax", "5551234", "test.fax", "wait-ring", "close"}, {});
  EXPECT_EQ(cli.Finish(15s), 0) << Printed(cli);
  EXPECT_TRUE(LinesInOrder(cli.Out(), {"samples/test.fax: ok", "ring", "step 3 wait-ring: ok"}));
}

}  // namespace
}  // namespace zqv::cli::testing
