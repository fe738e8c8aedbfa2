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
  StartModem(Zoom3095());
  CliProcess probe({"probe", "--port", std::to_string(kCom)}, {"ZQV_PORTS=" + Dir().string()});
  ASSERT_EQ(probe.Finish(20s), 0) << Printed(probe);
  EXPECT_TRUE(LinesInOrder(probe.Out(), {"  model:         Model 3095",
                                         "  quirks:        zoom-3095-end-codes: a play ends with"}))
      << probe.Out();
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
