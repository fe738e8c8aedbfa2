// zqv ports: the stable by-id name of an entry's device, and a udev rule for a modem.

#include "tests/e2e_cli/cli_fixture.h"

namespace zqv::cli::testing {
namespace {

using StableNamesTest = CliFixture;

TEST_F(StableNamesTest, PortsSuggestsTheByIdNameOfAnEntrysDevice) {
  StartModem();
  const auto byId = Dir() / "by-id";
  std::filesystem::create_directory(byId);
  const auto stable = byId / "usb-ACME_Voice_Modem_0001-if00";
  std::filesystem::create_symlink(modem->DevicePath(), stable);
  std::filesystem::create_symlink("/dev/zqv-no-such-device", byId / "usb-Other_0002-if00");
  const std::vector<std::string> env{"ZQV_PORTS=" + Dir().string(),
                                     "ZQV_SERIAL_BY_ID=" + byId.string()};
  {
    CliProcess cli({"ports"}, env);
    EXPECT_EQ(cli.Finish(10s), 0) << Printed(cli);
    EXPECT_TRUE(LinesInOrder(cli.Out(), {"COM7 -> " + modem->DevicePath() + ": opens",
                                         "its stable name: " + stable.string() +
                                             " (stays when the device re-enumerates: ln -sf " +
                                             stable.string() + " " + (Dir() / "COM7").string()}));
  }
  // An entry that uses the stable name already gets no suggestion.
  std::filesystem::remove(Dir() / "COM7");
  std::filesystem::create_symlink(stable, Dir() / "COM7");
  CliProcess cli({"ports"}, env);
  EXPECT_EQ(cli.Finish(10s), 0) << Printed(cli);
  EXPECT_TRUE(LinesInOrder(cli.Out(), {"COM7 -> " + stable.string()}));
  EXPECT_EQ(cli.Out().find("its stable name"), std::string::npos) << cli.Out();
}

TEST_F(StableNamesTest, UdevRuleKeepsModemManagerOffAndNamesTheDevice) {
  StartModem();
  const std::string device = modem->DevicePath();  // "/dev/pts/N": no USB attributes
  CliProcess cli({"ports", "--udev-rule", device}, {"ZQV_PORTS=" + Dir().string()});
  EXPECT_EQ(cli.Finish(10s), 0) << Printed(cli);
  EXPECT_TRUE(LinesInOrder(cli.Out(),
                           {"# " + device + ", matched by its kernel name", "ln -sf /dev/zqv-modem",
                            "SUBSYSTEM==\"tty\", KERNEL==\"" + device.substr(5) +
                                "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\", SYMLINK+=\"zqv-modem\""}));

  CliProcess missing({"ports", "--udev-rule", "/dev/zqv-no-such-device"}, {});
  EXPECT_EQ(missing.Finish(10s), 2) << Printed(missing);
  EXPECT_NE(missing.Err().find("zqv: ports --udev-rule: /dev/zqv-no-such-device is not a serial "
                               "device"),
            std::string::npos)
      << missing.Err();
  EXPECT_EQ(missing.Out(), "");
}

}  // namespace
}  // namespace zqv::cli::testing
