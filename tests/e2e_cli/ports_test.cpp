// zqv ports, and what an open says about a port that leads nowhere.

#include <fstream>

#include "tests/e2e_cli/cli_fixture.h"

namespace zqv::cli::testing {
namespace {

using PortsTest = CliFixture;

TEST_F(PortsTest, ListsEachEntryWhereItLeadsAndWhetherItOpens) {
  StartModem();
  std::filesystem::create_symlink("/dev/zqv-no-such-device", Dir() / "COM3");
  std::ofstream(Dir() / "COM12") << "a plain file\n";
  std::ofstream(Dir() / "notes") << "not a port\n";
  CliProcess cli({"ports"}, {"ZQV_PORTS=" + Dir().string()});

  EXPECT_EQ(cli.Finish(10s), 0) << Printed(cli);
  EXPECT_TRUE(LinesInOrder(
      cli.Out(),
      {"ports folder: " + Dir().string(),
       "COM3 -> /dev/zqv-no-such-device: does not open: the device does not exist",
       "COM7 -> " + modem->DevicePath() + ": opens",
       "COM12 -> " + (Dir() / "COM12").string() + ": does not open: it is not a serial device",
       "Without an entry, COMn is /dev/ttyS(n-1)"}));
  EXPECT_EQ(cli.Out().find("notes"), std::string::npos) << cli.Out();
}

TEST_F(PortsTest, OpenOfAPortThatLeadsNowhereSaysWhy) {
  std::filesystem::create_symlink("/dev/zqv-no-such-device", Dir() / "COM3");
  const struct {
    const char* port;
    std::string message;
  } cases[] = {
      {"3", "/dev/zqv-no-such-device: No such file or directory (the ports entry " +
                (Dir() / "COM3").string() + " leads there; is the modem plugged in?)"},
      {"250", "/dev/ttyS249: No such file or directory (COM250 has no entry in the ports folder " +
                  Dir().string() + ";"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    CliProcess cli({"--port", c.port, "open", "close"}, {"ZQV_PORTS=" + Dir().string()});
    EXPECT_EQ(cli.Finish(10s), 11) << Printed(cli);
    EXPECT_NE(cli.Err().find("zqv: port COM" + std::string(c.port) +
                             " could not be opened: " + c.message),
              std::string::npos)
        << cli.Err();
  }
}

}  // namespace
}  // namespace zqv::cli::testing
