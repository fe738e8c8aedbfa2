// zqv probe against the simulated modem in both voice sets, a modem with no voice class, and
// a caller who rings while the probe runs.

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "modemsim/transport/pty_peer.h"
#include "tests/e2e_cli/cli_fixture.h"

namespace zqv::cli::testing {
namespace {

using ProbeTest = CliFixture;

constexpr const char* kPython = "/usr/bin/python3";

// Runs python3 on the JSON with a check of its own; the JSON must parse.
::testing::AssertionResult JsonHolds(const std::filesystem::path& dir, const std::string& json,
                                     const std::string& check) {
  const auto file = dir / "report.json";
  std::ofstream(file) << json;
  const std::string command = std::string(kPython) +
                              " -c 'import json,sys; r=json.load(open(sys.argv[1])); " + check +
                              "' " + file.string();
  if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "failed: " << check << "\non:\n" << json;
}

std::unique_ptr<CliProcess> Probe(const std::filesystem::path& dir, bool json) {
  std::vector<std::string> args{"probe", "--port", "7"};
  if (json) args.push_back("--json");
  return std::make_unique<CliProcess>(args, std::vector<std::string>{"ZQV_PORTS=" + dir.string()});
}

struct SetCase {
  const char* name;
  sim::Dialect dialect;
  std::vector<std::string> reading;  // lines of the text report, in order
  std::string check;                 // of the JSON report
};

void PrintTo(const SetCase& c, std::ostream* os) {
  *os << c.name;
}

class ProbeSets : public ProbeTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(ProbeSets, ReportsEveryAnswerAndWhatZqvMakesOfThem) {
  sim::Scenario s = FastScenario();
  s.dialect = GetParam().dialect;
  s.codecs = {sim::Codec::Ulaw, sim::Codec::Ima};
  StartModem(s);
  auto text = Probe(Dir(), false);
  ASSERT_EQ(text->Finish(20s), 0) << Printed(*text);
  std::vector<std::string> lines = {"probe of COM7 at 38400,n,8,1",
                                    "ATI0",
                                    "AT+GMI",
                                    "AT+FCLASS=?",
                                    "AT#CLS=?",
                                    "AT+VSM=?",
                                    "AT+VCID=?",
                                    "AT#CID=?",
                                    "AT+FCC=?",
                                    "ZQV's reading:",
                                    "maker:         ZQV"};
  lines.insert(lines.end(), GetParam().reading.begin(), GetParam().reading.end());
  EXPECT_TRUE(LinesInOrder(text->Out(), lines));

  auto json = Probe(Dir(), true);
  ASSERT_EQ(json->Finish(20s), 0) << Printed(*json);
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << "no python3 to parse the JSON";
  EXPECT_TRUE(JsonHolds(Dir(), json->Out(),
                        "c=[x[\"command\"] for x in r[\"commands\"]]; "
                        "assert \"ATI7\" in c and \"AT+FRM=?\" in c and \"AT+VTD=?\" in c; " +
                            GetParam().check));
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ProbeSets,
    ::testing::Values(
        SetCase{
            "Hash",
            sim::Dialect::Hash,
            {"voice set:     #",
             "codec chosen:  GSM 06.10 (the \"#\" set's voice data frames), 1900 bytes/s; the port "
             "carries 3840 bytes/s: it fits",
             "fax classes:   2, 2.0", "caller ID:     AT+VCID=1",
             "play:          ends on DLE ETX (VCON)", "record:        ends on DLE ! (DLE ETX)"},
            "g=r[\"reading\"]; assert g[\"voiceSet\"]==\"#\" and g[\"codecFitsLine\"]"},
        // At 38400 bit/s IMA ADPCM, the codec ZQV takes first of these, needs more than the
        // port carries: the report says so.
        SetCase{"V253",
                sim::Dialect::V253,
                {"voice set:     V.253", "codecs listed: 130 ULAW, 132 IMA ADPCM",
                 "codec chosen:  IMA ADPCM, 4000 bytes/s; the port carries 3840 bytes/s: too much",
                 "fax classes:   2, 2.0", "caller ID:     AT+VCID=1",
                 "play:          ends on DLE ETX (OK)", "record:        ends on DLE ! (DLE ETX)",
                 "AT#CLS=? (refused)"},
                "g=r[\"reading\"]; assert g[\"voiceSet\"]==\"V.253\" and not g[\"codecFitsLine\"] "
                "and g[\"codecs\"]==[\"130 ULAW\",\"132 IMA ADPCM\"] and g[\"lineBytesPerSecond\"]"
                "==3840"}),
    [](const auto& p) { return std::string(p.param.name); });

// A caller rings from early in the probe on: the number reaches neither report.
TEST_F(ProbeTest, ACallerWhoRingsDuringTheProbeIsLeftOut) {
  for (const auto form : {sim::CallerIdForm::Compact, sim::CallerIdForm::Dtmf}) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(form)) + (json ? " json" : " text"));
      sim::Scenario s = FastScenario();
      s.callerIdOn = true;
      StartModem(s);
      auto probe = Probe(Dir(), json);
      ASSERT_TRUE(modem->WaitForCommand("ATI0", 10s));
      sim::IncomingCall call;
      call.after = 0ms;
      call.rings = 1000;
      call.ringInterval = 10ms;
      call.callerId = {"1222", "1015", "5551234", "ALICE", form};
      modem->QueueCall(call);
      ASSERT_EQ(probe->Finish(20s), 0) << Printed(*probe);
      EXPECT_NE(probe->Out().find("RING"), std::string::npos) << "the call rang";
      EXPECT_EQ(probe->Out().find("5551234"), std::string::npos) << probe->Out();
      EXPECT_EQ(probe->Out().find("ALICE"), std::string::npos) << probe->Out();
      modem.reset();
    }
  }
}

// A data and fax modem without voice: the report is whole, says so, and tries no voice.
TEST_F(ProbeTest, AModemWithoutVoiceGetsAWholeReport) {
  sim::PtyPeer peer(Dir(), kCom);
  std::atomic<bool> done{false};
  std::thread modemThread([&] {
    while (!done) {
      const auto line = peer.ReadUntil("\r", 50ms);
      if (!line || line->find("AT") == std::string::npos) continue;
      const std::string command = line->substr(line->find("AT"));
      std::string answer = "\r\nERROR\r\n";
      if (command == "AT\r" || command == "ATE0V1\r" || command == "ATH\r") {
        answer = "\r\nOK\r\n";
      } else if (command.starts_with("ATI")) {
        answer = "\r\n56000\r\n\r\nOK\r\n";
      } else if (command == "AT+GMI\r") {
        answer = "\r\nACME\r\n\r\nOK\r\n";
      } else if (command == "AT+FCLASS=?\r") {
        answer = "\r\n0,1,2\r\n\r\nOK\r\n";
      } else if (command == "AT+IFC=?\r") {
        answer = "\r\n(0-2),(0-2)\r\n\r\nOK\r\n";
      }
      peer.Send(answer);
    }
  });
  auto probe = Probe(Dir(), false);
  const int status = probe->Finish(20s);
  done = true;
  modemThread.join();
  ASSERT_EQ(status, 0) << Printed(*probe);
  EXPECT_TRUE(LinesInOrder(
      probe->Out(),
      {"AT+GMI  [ok]", "ACME", "AT+VSM=?  [refused]", "AT+FRM=?  [refused]", "maker:         ACME",
       "model:         (none)", "voice set:     none", "codecs listed: none", "codec chosen:  none",
       "fax classes:   1, 2", "caller ID:     no enable command",
       "flow control:  the port uses RTS/CTS; the modem's +IFC=? lists (0-2),(0-2)",
       "play:          not tried", "record:        not tried", "failed:        AT+GMM (refused)"}));
}

TEST_F(ProbeTest, AModemThatAnswersNothingStopsTheProbeAtOnce) {
  sim::Scenario s = FastScenario();
  s.silent = true;
  StartModem(s);
  auto probe = Probe(Dir(), false);
  ASSERT_EQ(probe->Finish(20s), 0) << Printed(*probe);
  EXPECT_TRUE(LinesInOrder(probe->Out(), {"AT  [none]", "voice set:     none",
                                          "failed:        AT (no answer), the modem answers "
                                          "nothing: the probe stopped"}));
  EXPECT_EQ(modem->CommandLines().size(), 1u);
}

TEST_F(ProbeTest, APortThatDoesNotOpenFailsLikeAnOpen) {
  auto probe = Probe(Dir(), false);
  EXPECT_EQ(probe->Finish(10s), 11) << Printed(*probe);
  EXPECT_NE(probe->Err().find("zqv: probe: port COM7 could not be opened"), std::string::npos)
      << probe->Err();
  EXPECT_EQ(probe->Out(), "");
}

}  // namespace
}  // namespace zqv::cli::testing
