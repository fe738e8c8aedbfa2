// The program against the simulated modem: how each kind of call ends, on stdout, on stderr
// and in its exit status.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/e2e_cli/cli_fixture.h"
#include "tests/support/file_content.h"

namespace zqv::cli::testing {
namespace {

bool Sent(const sim::SimModem& modem, const std::string& line) {
  const auto lines = modem.CommandLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool SentStartingWith(const sim::SimModem& modem, const std::string& prefix) {
  const auto lines = modem.CommandLines();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.starts_with(prefix); });
}

using GoodCallTest = CliFixture;

TEST_F(GoodCallTest, VoiceCallPlaysCollectsDigitsAndHangsUp) {
  StartModem();
  const std::string voice = VoiceFile(25);
  auto cli = Start({"open", "dial", "5551234", "play", voice, "dtmf", "3", "hangup", "close"});
  // The caller presses the digits once the greeting has been played.
  ASSERT_TRUE(cli->WaitForOut("step 3 play", 10s)) << Printed(*cli);
  modem->SendCodes("123", sim::Anchor::Now, 0ms, 20ms);

  EXPECT_EQ(cli->Finish(10s), 0) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(cli->Out(), {
                                           "modem: AT&H1&R2&I0#CLS=8#VLS=0<CR>",
                                           "step 1 open: ok, digits \"\"",
                                           "<CR><LF>VCON<CR><LF>",
                                           "step 2 dial 5551234: ok, digits \"\"",
                                           "<CR><LF>CONNECT<CR><LF>",
                                           "step 3 play " + voice + ": ok",
                                           "step 4 dtmf 3: ok, digits \"123\"",
                                           "<CR><LF>OK<CR><LF>",
                                           "step 5 hangup: ok",
                                           "step 6 close: ok",
                                       }));
  EXPECT_EQ(cli->Out().find("on the way out"), std::string::npos) << "nothing left to clean up";
  const sim::Recording record = modem->Snapshot();
  ASSERT_EQ(record.transmits.size(), 1u);
  EXPECT_EQ(record.transmits[0].goodFrames, 25);
  EXPECT_EQ(record.transmits[0].badFrames, 0);
  EXPECT_TRUE(Sent(*modem, "ATD5551234\r"));
  EXPECT_TRUE(Sent(*modem, "ATH\r"));
}

TEST_F(GoodCallTest, FaxSendsThePageBytesUnchanged) {
  StartModem();
  const std::string page = PageFile(3000);
  auto cli = Start({"open", "fax", "5551234", page, "close"});
  EXPECT_EQ(cli->Finish(10s), 0) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(
      cli->Out(), {"<CR><LF>CONNECT<CR><LF>", "step 2 fax 5551234 " + page + ": ok, digits \"\"",
                   "step 3 close: ok"}));
  const sim::Recording record = modem->Snapshot();
  ASSERT_EQ(record.pages.size(), 1u);
  EXPECT_EQ(record.pages[0].data, testing_support::FileContent(page));
}

TEST_F(GoodCallTest, StopAfterCutsThePlayShort) {
  StartModem();
  constexpr int kFrames = 3000;  // six seconds at the fast modem's pace
  const std::string voice = VoiceFile(kFrames);
  auto cli = Start({"open", "dial", "5551234", "stop-after", "100", "play", voice, "close"});
  EXPECT_EQ(cli->Finish(10s), 0) << Printed(*cli);
  EXPECT_TRUE(
      LinesInOrder(cli->Out(), {"step 3 stop-after 100: ok", "step 4 play " + voice + ": ok"}));
  const sim::Recording record = modem->Snapshot();
  ASSERT_EQ(record.transmits.size(), 1u);
  EXPECT_TRUE(record.transmits[0].ended);
  EXPECT_LT(record.transmits[0].goodFrames, kFrames);
}

TEST_F(GoodCallTest, CallLeftUpIsHungUpAndClosedOnTheWayOut) {
  StartModem();
  auto cli = Start({"open", "dial", "5551234"});
  EXPECT_EQ(cli->Finish(10s), 0) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(cli->Out(), {"step 2 dial 5551234: ok", "on the way out, hangup: ok",
                                        "on the way out, close: ok"}));
  EXPECT_TRUE(Sent(*modem, "ATH\r"));
}

// A call the modem gives up on, for a voice call and for a fax: the step line names its code.
struct FailedDialCase {
  const char* name;
  bool fax;
  std::string answer;     // what the modem answers the ATD
  std::string failedEnd;  // how the dial's step line ends
};

void PrintTo(const FailedDialCase& c, std::ostream* os) {
  *os << c.name;
}

class FailedDialTest : public CliFixture, public ::testing::WithParamInterface<FailedDialCase> {};

TEST_P(FailedDialTest, StopsAtTheDialWithItsCodeAndItsStepInTheExitStatus) {
  StartModem();
  modem->QueueDial({5ms, GetParam().answer});
  const std::string voice = VoiceFile(5);
  const std::string page = PageFile(100);
  const bool fax = GetParam().fax;
  auto cli = Start(
      fax ? std::vector<std::string>{"open", "fax", "5551234", page, "close"}
          : std::vector<std::string>{"open", "dial", "5551234", "play", voice, "hangup", "close"});

  EXPECT_EQ(cli->Finish(10s), 12) << Printed(*cli);
  const std::string failed =
      "step 2 " + (fax ? "fax 5551234 " + page : "dial 5551234") + GetParam().failedEnd;
  EXPECT_TRUE(
      LinesInOrder(cli->Out(), {failed, "on the way out, hangup:", "on the way out, close: ok"}));
  EXPECT_EQ(cli->Out().find("step 3"), std::string::npos) << "the call stops at the failed step";
  EXPECT_NE(cli->Err().find("zqv: step 2 ("), std::string::npos) << cli->Err();
  EXPECT_EQ(cli->Err().find("no response from the modem"), std::string::npos) << cli->Err();
  EXPECT_FALSE(SentStartingWith(*modem, "AT#VTX"));
  EXPECT_FALSE(SentStartingWith(*modem, "AT+FDT"));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailedDialTest,
    ::testing::Values(
        FailedDialCase{"Busy", false, sim::kBusy, ": failed (BUSY), digits \"\""},
        FailedDialCase{"NoCarrier", false, sim::kNoCarrier, ": failed (NO CARRIER), digits \"\""},
        FailedDialCase{"NoDialTone", false, sim::kNoDialTone,
                       ": failed (NO DIAL TONE), digits \"\""},
        FailedDialCase{"NoAnswer", false, "\r\nNO ANSWER\r\n", ": failed (NO ANSWER), digits \"\""},
        FailedDialCase{"FaxBusy", true, sim::kBusy, ": failed (BUSY), digits \"\", error \"Busy\""},
        FailedDialCase{"FaxNoCarrier", true, sim::kNoCarrier, ": failed (NO CARRIER), digits"}),
    [](const auto& param) { return std::string(param.param.name); });

// Numbers as people write them go out as the digits they hold.
TEST_F(GoodCallTest, WrittenNumbersAreDialledAsTheirDigits) {
  const struct {
    std::vector<std::string> options;
    std::string written;
    std::string sent;
  } cases[] = {
      {{}, "555-1234", "ATD5551234\r"},
      {{}, "+1 (555) 123-4567", "ATD01115551234567\r"},
      {{}, "(555) 123 4567", "ATD5551234567\r"},
      {{"--intl-prefix", "00"}, "+44 20.7946.0000", "ATD00442079460000\r"},
      {{"--country", "de"}, "+1 555 123 4567", "ATD0015551234567\r"},
      {{"--country", "AU"}, "+44 20 7946 0000", "ATD0011442079460000\r"},
      {{"--country", "CA"}, "+44 20 7946 0000", "ATD011442079460000\r"},
      {{"--intl-prefix", "9", "--country", "GB"}, "+33 1 23", "ATD933123\r"},
      {{"--country", "GB", "--intl-prefix", "9"}, "+33 1 23", "ATD933123\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    StartModem();
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"open", "dial", c.written, "close"});
    auto cli = Start(args);
    EXPECT_EQ(cli->Finish(10s), 0) << Printed(*cli);
    EXPECT_TRUE(Sent(*modem, c.sent)) << ::testing::PrintToString(modem->CommandLines());
  }
}

using NoAnswerTest = CliFixture;

TEST_F(NoAnswerTest, SilentModemFailsTheOpenAndThePortIsClosed) {
  sim::Scenario scenario = FastScenario();
  scenario.silent = true;
  StartModem(scenario);
  auto cli = Start({"open", "dial", "5551234", "hangup"}, 10);

  EXPECT_EQ(cli->Finish(10s), 11) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(cli->Out(), {"step 1 open: failed", "on the way out, close: ok"}));
  EXPECT_EQ(cli->Out().find("on the way out, hangup"), std::string::npos) << "no call was made";
  EXPECT_NE(cli->Err().find("no response from the modem"), std::string::npos) << cli->Err();
  EXPECT_FALSE(SentStartingWith(*modem, "ATD"));
}

TEST_F(NoAnswerTest, UnansweredDialFailsAfterItsLimitAndIsHungUp) {
  StartModem();
  modem->QueueDial({5ms, std::string()});  // the modem never reports on the dial
  auto cli = Start({"open", "dial", "5551234", "hangup", "close"}, 30);

  EXPECT_EQ(cli->Finish(15s), 12) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(cli->Out(), {"step 1 open: ok", "step 2 dial 5551234: failed",
                                        "on the way out, hangup:", "on the way out, close: ok"}));
  // The modem answered the open: the silence after the dial is the far end's.
  EXPECT_NE(cli->Err().find("zqv: no answer from the far end in 60 s"), std::string::npos)
      << cli->Err();
  EXPECT_EQ(cli->Err().find("no response from the modem"), std::string::npos) << cli->Err();
  // The hang-up's first byte abandons the call still being placed, as on a real modem.
  const std::string wire = modem->Snapshot().wire;
  EXPECT_NE(wire.find("ATH\r", wire.find("ATD5551234\r")), std::string::npos) << wire;
}

using VanishedModemTest = CliFixture;

TEST_F(VanishedModemTest, ModemGoneDuringAPlayFailsTheNextStepWithoutHanging) {
  StartModem();
  modem->At(sim::Anchor::TransmitStart, 20ms, sim::Action::Unplug());
  const std::string voice = VoiceFile(500);
  auto cli =
      Start({"open", "dial", "5551234", "play", voice, "2000", "dtmf", "3", "1000", "close"}, 10);

  // The play had its CONNECT, so the component counts it done; nothing answers after it, and
  // the port the worker closed once the modem went has nothing left to hang up or close.
  EXPECT_EQ(cli->Finish(10s), 14) << Printed(*cli);
  EXPECT_TRUE(
      LinesInOrder(cli->Out(), {"<CR><LF>CONNECT<CR><LF>", "step 3 play " + voice + " 2000: ok",
                                "step 4 dtmf 3 1000: failed"}));
  EXPECT_EQ(cli->Out().find("on the way out"), std::string::npos) << Printed(*cli);
  EXPECT_NE(cli->Err().find("no response from the modem"), std::string::npos) << cli->Err();
  EXPECT_TRUE(modem->Snapshot().vanished);
}

TEST_F(VanishedModemTest, ModemGoneBeforeTheOpenFailsIt) {
  StartModem();
  modem->Vanish();
  ASSERT_TRUE(modem->WaitUntil([](const sim::Recording& r) { return r.vanished; }, 5s));
  auto cli = Start({"open", "close"});

  EXPECT_EQ(cli->Finish(10s), 11) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(cli->Out(), {"step 1 open: failed"}));
  EXPECT_NE(cli->Err().find("port COM7 could not be opened: "), std::string::npos) << cli->Err();
  EXPECT_NE(cli->Err().find(": No such file or directory"), std::string::npos) << cli->Err();
}

using PortTest = CliFixture;

TEST_F(PortTest, APortThatDoesNotOpenSaysWhereItLedAndWhy) {
  const std::filesystem::path plain = Dir() / "plain.txt";
  { std::ofstream(plain) << "not a port"; }
  std::filesystem::create_symlink(plain, Dir() / "COM8");
  struct Case {
    std::string port;
    std::string message;
  };
  const Case cases[] = {
      {"200",
       "zqv: port COM200 could not be opened: /dev/ttyS199: No such file or directory "
       "(COM200 has no entry in the ports folder " +
           Dir().string()},
      {"8", "zqv: port COM8 could not be opened: " + plain.string() +
                ": not a serial device (a regular file)"},
  };
  for (const Case& c : cases) {
    CliProcess cli({"--port", c.port, "open"}, {"ZQV_PORTS=" + Dir().string()});
    EXPECT_EQ(cli.Finish(10s), 11) << Printed(cli);
    EXPECT_NE(cli.Err().find(c.message), std::string::npos) << Printed(cli);
  }
}

}  // namespace
}  // namespace zqv::cli::testing
