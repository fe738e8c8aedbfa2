// The quirks from the command line: zqv probe names the ones a modem's identity matches, and
// --no-quirks drives that modem as any other.

#include "tests/e2e_cli/cli_fixture.h"

namespace zqv::cli::testing {
namespace {

class QuirksOptionTest : public CliFixture {
 protected:
  static sim::Scenario Zoom3095() {
    sim::Scenario s = FastScenario();
    s.dialect = sim::Dialect::V253;
    s.codecs = {sim::Codec::Ulaw};
    s.maker = "Zoom Telephonics";
    s.model = "Model 3095";
    s.endAfterDlePair = true;
    return s;
  }
};

TEST_F(QuirksOptionTest, ProbeNamesTheQuirksTheIdentityMatches) {
  for (const bool zoom : {true, false}) {
    SCOPED_TRACE(zoom);
    StartModem(zoom ? Zoom3095() : FastScenario());
    CliProcess probe({"probe", "--port", std::to_string(kCom), "--json"},
                     {"ZQV_PORTS=" + Dir().string()});
    ASSERT_EQ(probe.Finish(20s), 0) << Printed(probe);
    EXPECT_EQ(probe.Out().find("\"quirks\": [\"zoom-3095-end-codes: ") != std::string::npos, zoom)
        << probe.Out();
    if (!zoom) {
      EXPECT_NE(probe.Out().find("\"quirks\": []"), std::string::npos) << probe.Out();
    }
  }
}

// Without its quirk the modem takes no bare DLE ! for the end of a record.
TEST_F(QuirksOptionTest, NoQuirksLeavesTheRecordOfThisModemUnended) {
  for (const bool quirks : {true, false}) {
    SCOPED_TRACE(quirks);
    StartModem(Zoom3095());
    std::vector<std::string> args{"--dialect", "v253"};
    if (!quirks) args.push_back("--no-quirks");
    const std::string file = (Dir() / (quirks ? "on.wav" : "off.wav")).string();
    for (const char* step : {"open", "dial", "5551234", "record", file.c_str(), "1", "close"})
      args.push_back(step);
    auto cli = Start(args, 5);
    cli->Finish(20s);
    const std::string record = "step 3 record " + file + " 1: ";
    EXPECT_NE(cli->Out().find(record + (quirks ? "ok" : "failed")), std::string::npos)
        << Printed(*cli);
  }
}

}  // namespace
}  // namespace zqv::cli::testing
