// The simulator as a model with quirks and a modem that goes away: another identity, end codes
// taken only after DLE DLE, and a modem unplugged after some commands that comes back on another
// terminal under the same ports entry.

#include <filesystem>

#include "sim_fixture.h"
#include "tests/support/temp_dir.h"

namespace zqv::sim::testing {
namespace {

using testing_support::TempDir;

const std::string kDleEtx = "\x10\x03";
const std::string kDleBang = "\x10!";
const std::string kDlePair = "\x10\x10";

TEST_F(SimTest, TheIdentityIsTheOneGiven) {
  Scenario s = Fast();
  s.dialect = Dialect::V253;
  s.maker = "Zoom Telephonics";
  s.model = "Model 3095";
  s.revision = "2.1";
  Start(s);
  Exchange("ATE0\r");
  EXPECT_EQ(Exchange("AT+GMI\r"), "\r\nZoom Telephonics\r\n\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+GMM\r"), "\r\nModel 3095\r\n\r\nOK\r\n");
  EXPECT_EQ(Exchange("ATI3\r"), "\r\nModel 3095\r\n\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+GMR\r"), "\r\n2.1\r\n\r\nOK\r\n");
}

// A bare DLE ETX or DLE ! is taken as nothing; the same code right after DLE DLE ends the play
// or the record.
TEST_F(SimTest, EndCodesCountOnlyAfterAnEscapedDle) {
  Scenario s = Fast();
  s.dialect = Dialect::V253;
  s.endAfterDlePair = true;
  Start(s);
  Exchange("ATE0\r");
  EXPECT_EQ(Exchange("AT+FCLASS=8\r"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+VTX\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
  ASSERT_TRUE(client_->Write(std::string(160, '\x80') + kDleEtx));
  EXPECT_FALSE(modem_->WaitForTransmitEnd(200ms)) << "a bare DLE ETX";
  ASSERT_TRUE(client_->Write(kDlePair + kDleEtx));
  EXPECT_EQ(client_->ReadUntil("OK\r\n"), "\r\nOK\r\n");
  EXPECT_TRUE(modem_->WaitForTransmitEnd(1s));

  EXPECT_EQ(Exchange("AT+VRX\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
  ASSERT_TRUE(client_->Write(kDleBang));
  EXPECT_FALSE(modem_->WaitForReceiveEnd(200ms)) << "a bare DLE !";
  ASSERT_TRUE(client_->Write(kDlePair + kDleBang));
  EXPECT_TRUE(client_->ReadUntil(kDleEtx + "\r\nOK\r\n"));
  EXPECT_TRUE(modem_->WaitForReceiveEnd(1s));
}

TEST(SimModemPort, AModemThatVanishesComesBackOnAnotherTerminalUnderItsEntry) {
  TempDir dir;
  Scenario s = SimTest::Fast();
  s.vanishAfter = 2;
  s.returnAfter = 100ms;
  SimModem modem(s, {dir.Path(), 3});
  const auto link = dir.Path() / "COM3";
  const std::string first = modem.DevicePath();
  {
    TestClient client(link.string());
    ASSERT_TRUE(client.Write("AT\r"));
    ASSERT_EQ(client.ReadUntil("OK\r\n"), "AT\r\r\nOK\r\n");
    // The second line is its last: no answer, and the terminal and the entry go.
    ASSERT_TRUE(client.Write("AT\r"));
    EXPECT_TRUE(modem.WaitUntil([](const Recording& r) { return r.vanished; }, 2s));
    EXPECT_EQ(client.ReadFor(50ms).find("OK"), std::string::npos);
  }
  ASSERT_TRUE(modem.WaitUntil([](const Recording& r) { return r.returns == 1; }, 5s));
  EXPECT_NE(modem.DevicePath(), first);
  EXPECT_EQ(std::filesystem::read_symlink(link), modem.DevicePath());
  EXPECT_EQ(modem.PortLink(), link);
  TestClient client(link.string());
  // Back as a modem just powered on, and it stays: it vanishes once.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(client.Write("AT\r"));
    EXPECT_EQ(client.ReadUntil("OK\r\n"), "AT\r\r\nOK\r\n");
  }
}

}  // namespace
}  // namespace zqv::sim::testing
