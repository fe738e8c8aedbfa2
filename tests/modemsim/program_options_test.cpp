#include "modemsim/scenarios/program_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "tests/support/temp_dir.h"

namespace zqv::sim {
namespace {

using namespace std::chrono_literals;

GetEnv Env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    const auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(ProgramOptions, PortsDirectoryFollowsTheEnvironment) {
  EXPECT_EQ(DefaultPortsDir(Env({{"ZQV_PORTS", "/p"}, {"XDG_CONFIG_HOME", "/x"}})), "/p");
  EXPECT_EQ(DefaultPortsDir(Env({{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}})), "/x/zqv/ports");
  EXPECT_EQ(DefaultPortsDir(Env({{"ZQV_PORTS", ""}, {"HOME", "/h"}})), "/h/.config/zqv/ports");
  EXPECT_EQ(ParseProgramOptions({"--com", "2"}, Env({{"HOME", "/h"}})).portsDir,
            "/h/.config/zqv/ports");
}

TEST(ProgramOptions, FlagsSetTheScenario) {
  const ProgramOptions o = ParseProgramOptions({"--com",
                                                "2",
                                                "--ports=/tmp/p",
                                                "--dial",
                                                "busy",
                                                "--dial-delay",
                                                "50",
                                                "--digits",
                                                "12#",
                                                "--no-fax",
                                                "--no-echo",
                                                "--fax-ready",
                                                "dc2",
                                                "--frame-ms",
                                                "5",
                                                "--split",
                                                "2,4",
                                                "--split-gap",
                                                "7",
                                                "--fax-time-scale",
                                                "0.05",
                                                "--fifo-ms",
                                                "300",
                                                "--flow",
                                                "1,0",
                                                "--ima-order",
                                                "high"},
                                               Env({}));
  EXPECT_EQ(o.com, 2);
  EXPECT_EQ(o.portsDir, "/tmp/p");
  EXPECT_EQ(o.scenario.dial.answer, kBusy);
  EXPECT_EQ(o.scenario.dial.delay, 50ms);
  EXPECT_EQ(o.scenario.dialDigits, "12#");
  EXPECT_FALSE(o.scenario.faxClass20);
  EXPECT_FALSE(o.scenario.echo);
  EXPECT_EQ(o.scenario.faxReadyByte, 18);
  EXPECT_DOUBLE_EQ(o.scenario.faxTimeScale, 0.05);
  EXPECT_EQ(o.scenario.framePeriod, 5ms);
  EXPECT_EQ(o.fault.kind, AnswerFault::Kind::Split);
  EXPECT_EQ(o.fault.cuts, (std::vector<std::size_t>{2, 4}));
  EXPECT_EQ(o.fault.gap, 7ms);
  EXPECT_EQ(o.scenario.transmitFifo, 300ms);
  EXPECT_EQ(o.scenario.flow.byDte, 1);
  EXPECT_EQ(o.scenario.flow.byDce, 0);
  EXPECT_EQ(o.scenario.imaOrder, ImaOrder::HighFirst);
}

TEST(ProgramOptions, ScenarioFileUsesTheSameNamesAndLaterFlagsWin) {
  testing_support::TempDir dir;
  const auto file = dir.Path() / "call.scenario";
  std::ofstream(file) << "# a busy line, then digits\n"
                         "dial = none\n"
                         "  dial-delay 20   # trailing comment\n"
                         "page-status = 54\n"
                         "fax-hangup = 23\n"
                         "fax-out = "
                      << (dir.Path() / "page.g3").string()
                      << "\n"
                         "silent\n"
                         "digits = 12#    # the far end presses 1, 2, #\n"
                         "wav-out = \"played #1.wav\"\n";
  const ProgramOptions o = ParseProgramOptions(
      {"--scenario", file.string(), "--com", "4", "--dial-delay", "90"}, Env({}));
  EXPECT_EQ(o.scenario.dial.answer, "");
  EXPECT_EQ(o.scenario.dial.delay, 90ms);
  EXPECT_EQ(o.scenario.faxDial.delay, 90ms);
  EXPECT_EQ(o.scenario.faxDial.answer, "\r\n+FHS:23\r\n\r\nOK\r\n");
  EXPECT_EQ(o.scenario.pageAnswer, "\r\n+FHS:54\r\n\r\nOK\r\n");
  EXPECT_EQ(o.scenario.pageFile, dir.Path() / "page.g3");
  EXPECT_TRUE(o.scenario.silent);
  EXPECT_EQ(o.scenario.dialDigits, "12#");
  EXPECT_EQ(o.scenario.playedWav, "played #1.wav");

  std::ofstream(file) << "dial = maybe\n";
  try {
    ParseProgramOptions({"--com", "1", "--scenario", file.string()}, Env({}));
    ADD_FAILURE() << "accepted a bad outcome";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("call.scenario:1"), std::string::npos) << e.what();
  }
}

TEST(ProgramOptions, ScenarioFilesNestButNotWithoutEnd) {
  testing_support::TempDir dir;
  const auto shared = dir.Path() / "shared.scenario";
  const auto call = dir.Path() / "call.scenario";
  std::ofstream(shared) << "dial = busy\n";
  std::ofstream(call) << "scenario = " << shared.string() << "\ndial-delay = 20\n";
  const ProgramOptions o =
      ParseProgramOptions({"--com", "1", "--scenario", call.string()}, Env({}));
  EXPECT_EQ(o.scenario.dial.answer, kBusy);
  EXPECT_EQ(o.scenario.dial.delay, 20ms);

  // A file that names itself used to recurse until the stack ran out.
  const auto loop = dir.Path() / "loop.scenario";
  std::ofstream(loop) << "scenario = " << loop.string() << "\n";
  try {
    ParseProgramOptions({"--com", "1", "--scenario", loop.string()}, Env({}));
    ADD_FAILURE() << "accepted a file that names itself";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("nest too deep"), std::string::npos) << e.what();
  }
}

TEST(ProgramOptions, RejectsWhatItCannotUse) {
  const std::vector<std::vector<std::string>> bad = {
      {},                                   // no --com
      {"--com", "0"},                       // out of range
      {"--com", "2x"},                      // not a number
      {"--com"},                            // missing value
      {"--com", "1", "--frobnicate", "1"},  // unknown
      {"--com", "1", "stray"},              // not an option
      {"--com", "1", "--fax-ready", "bell"},
      {"--com", "1", "--fax-time-scale", "0"},
      {"--com", "1", "--fax-time-scale", "fast"},
      {"--com", "1", "--flow", "2"},
      {"--com", "1", "--flow", "3,2"},
      {"--com", "1", "--fifo-ms", "10"},  // less than a frame
      {"--com", "1", "--ima-order", "first"},
      {"--com", "1", "--record-file", "/nonexistent/voice.wav"},
  };
  for (const auto& args : bad) {
    EXPECT_THROW(ParseProgramOptions(args, Env({})), std::exception)
        << ::testing::PrintToString(args);
  }
  EXPECT_TRUE(ParseProgramOptions({"--help"}, Env({})).help);
}

TEST(ProgramOptions, CallsAndTheDialectComeFromFlags) {
  const ProgramOptions o = ParseProgramOptions(
      {"--com", "1", "--dialect", "v253", "--dtmf-markers", "yes", "--caller-id-on", "yes",
       "--call", "number=5551234; name=ALICE SMITH; form=spaced; rings=3; hangup=300", "--call",
       "withheld=O; end=s; keys=12#"},
      Env({}));
  EXPECT_EQ(o.scenario.dialect, Dialect::V253);
  EXPECT_TRUE(o.scenario.dtmfMarkers);
  EXPECT_TRUE(o.scenario.callerIdOn);
  ASSERT_EQ(o.scenario.calls.size(), 2u);
  const IncomingCall& first = o.scenario.calls[0];
  EXPECT_EQ(first.callerId.number, "5551234");
  EXPECT_EQ(first.callerId.name, "ALICE SMITH");
  EXPECT_EQ(first.callerId.form, CallerIdForm::Spaced);
  EXPECT_EQ(first.rings, 3);
  EXPECT_EQ(first.hangUpInGreeting, 300ms);
  EXPECT_EQ(first.ringInterval, 2000ms) << "paced like a person";
  const IncomingCall& second = o.scenario.calls[1];
  EXPECT_EQ(second.callerId.number, "O");
  EXPECT_EQ(second.endCode, 's');
  EXPECT_EQ(second.keys, "12#");
  EXPECT_FALSE(second.hangUpInGreeting);
  for (const char* bad : {"nmbr=1", "rings=0", "form=loose", "end=busy", "cid=during"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseProgramOptions({"--com", "1", "--call", bad}, Env({})),
                 std::invalid_argument);
  }
}

TEST(ProgramOptions, CallerIdFormsAndTheFaultsOfTheLine) {
  const ProgramOptions o = ParseProgramOptions(
      {"--com", "1", "--caller-id-forget", "yes", "--wedge-after", "7", "--call",
       "number=5551234; form=dtmf", "--call", "withheld=P; bad-checksum=yes; cid=before", "--call",
       "number=1; form=dtmf; cid=after; waiting-number=5550000; waiting-after=300"},
      Env({}));
  EXPECT_TRUE(o.scenario.callerIdForget);
  EXPECT_EQ(o.scenario.wedgeAfter, 7);
  ASSERT_EQ(o.scenario.calls.size(), 3u);
  EXPECT_TRUE(o.scenario.calls[0].CallerIdBefore()) << "DTMF comes before the ring";
  EXPECT_FALSE(o.scenario.calls[0].waiting);
  const IncomingCall& bad = o.scenario.calls[1];
  EXPECT_EQ(bad.callerId.form, CallerIdForm::Packet);
  EXPECT_TRUE(bad.badChecksum);
  EXPECT_TRUE(bad.CallerIdBefore());
  const IncomingCall& third = o.scenario.calls[2];
  EXPECT_FALSE(third.CallerIdBefore());
  ASSERT_TRUE(third.waiting);
  EXPECT_EQ(third.waiting->number, "5550000");
  EXPECT_EQ(third.waitingAfter, 300ms);
}

TEST(ProgramOptions, AModelWithQuirksAndAModemThatComesBack) {
  const ProgramOptions o = ParseProgramOptions(
      {"--com", "1", "--identity", "Zoom Telephonics,Model 3095, 2.1", "--end-after-dle-pair",
       "yes", "--vanish-after", "9", "--return-after", "5000"},
      Env({}));
  EXPECT_EQ(o.scenario.maker, "Zoom Telephonics");
  EXPECT_EQ(o.scenario.model, "Model 3095");
  EXPECT_EQ(o.scenario.revision, " 2.1");
  EXPECT_TRUE(o.scenario.endAfterDlePair);
  EXPECT_EQ(o.scenario.vanishAfter, 9);
  EXPECT_EQ(o.scenario.returnAfter, 5000ms);
  EXPECT_FALSE(ParseProgramOptions({"--com", "1"}, Env({})).scenario.returnAfter);
  for (const char* bad : {"Zoom", "Zoom,3095"}) {
    EXPECT_THROW(ParseProgramOptions({"--com", "1", "--identity", bad}, Env({})),
                 std::invalid_argument)
        << bad;
  }
}

}  // namespace
}  // namespace zqv::sim
