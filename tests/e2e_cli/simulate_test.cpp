// --simulate: the whole call with the simulated modem inside the program, on a machine
// without a modem.

#include <cstdlib>
#include <filesystem>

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

TEST_F(SimulateTest, FaxReceiveWritesTheCallersPagesAndFaxpageDecodesThem) {
  const std::string tif = (Dir() / "in.tif").string();
  CliProcess cli({"--simulate", "open", "fax-receive", tif, "close"}, {});
  EXPECT_EQ(cli.Finish(15s), 0) << Printed(cli);
  EXPECT_TRUE(LinesInOrder(cli.Out(), {"2 page(s) from \"+1 555 0100\" in " + tif,
                                       "step 2 fax-receive " + tif + ": ok"}));
  // The pages decode to PNG pages: the sample page, twice.
  const std::string png = (Dir() / "page.png").string();
  const std::string command = std::string(ZQV_FAXPAGE) + " decode " + tif + " " + png;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_TRUE(std::filesystem::exists(Dir() / "page-1.png"));
  EXPECT_TRUE(std::filesystem::exists(Dir() / "page-2.png"));
  EXPECT_FALSE(std::filesystem::exists(Dir() / "page-3.png"));
}

// The simulated caller rings once the port is open and set up, however fast the line runs:
// a ring in the middle of the set-up would be taken for a command's answer.
TEST_F(SimulateTest, TheSimulatedCallerRingsOnlyOnceThePortIsSetUp) {
  for (const std::string dialect : {"hash", "v253"}) {
    SCOPED_TRACE(dialect);
    CliProcess cli({"--simulate", "--dialect", dialect, "wait-ring", "close"},
                   {"ZQV_TIME_SCALE=100"});
    cli.Finish(15s);
    const std::string& out = cli.Out();
    const std::string setUp = out.substr(0, out.find("\nring"));
    EXPECT_EQ(setUp.find("RING"), std::string::npos) << Printed(cli);
  }
}

}  // namespace
}  // namespace zqv::cli::testing
