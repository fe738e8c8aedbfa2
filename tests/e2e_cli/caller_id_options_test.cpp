// zqv's --country and --caller-id: what the open sends for them.

#include <algorithm>

#include "tests/e2e_cli/cli_fixture.h"

namespace zqv::cli::testing {
namespace {

using CallerIdOptions = CliFixture;

TEST_F(CallerIdOptions, CountryAndCallerIdReachTheModemAtTheOpen) {
  const struct {
    std::vector<std::string> options;
    sim::Dialect dialect;
    std::vector<std::string> sent;  // command lines the open sends
    std::vector<std::string> notSent;
  } cases[] = {
      {{"--country", "gb"}, sim::Dialect::Hash, {"AT+GCI=?\r", "AT+GCI=B4\r"}, {"AT+VCID=1\r"}},
      {{"--country", "DE", "--caller-id", "on"},
       sim::Dialect::Hash,
       {"AT+GCI=42\r", "AT+VCID=1\r"},
       {}},
      {{"--country", "US", "--dialect", "v253"},
       sim::Dialect::V253,
       {"AT+GCI=B5\r", "AT+VCID=1\r"},
       {}},
      {{"--caller-id", "off", "--dialect", "v253"},
       sim::Dialect::V253,
       {},
       {"AT+VCID=1\r", "AT+GCI=?\r"}},
      {{"--country", "ZZ"}, sim::Dialect::Hash, {}, {"AT+GCI=?\r"}},  // no T.35 code known
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    sim::Scenario s = FastScenario();
    s.dialect = c.dialect;
    s.countries = "42,B4,B5";
    StartModem(s);
    std::vector<std::string> steps = c.options;
    steps.insert(steps.end(), {"open", "close"});
    auto cli = Start(steps);
    EXPECT_EQ(cli->Finish(20s), 0) << Printed(*cli);
    const auto lines = modem->CommandLines();
    for (const std::string& line : c.sent)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    for (const std::string& line : c.notSent)
      EXPECT_EQ(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    modem.reset();
  }
}

TEST_F(CallerIdOptions, ABadCallerIdValueIsRefused) {
  CliProcess cli({"--caller-id", "maybe", "open"}, {});
  EXPECT_EQ(cli.Finish(10s), 2) << Printed(cli);
  EXPECT_EQ(cli.Err(), "zqv: --caller-id needs on or off, not 'maybe'; see zqv --help\n");
}

}  // namespace
}  // namespace zqv::cli::testing
