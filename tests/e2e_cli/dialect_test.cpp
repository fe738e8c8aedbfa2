// --dialect: the whole call with a modem of the V.253 set in each codec it lists, Auto on both
// kinds of modem, and the "#" set's warning about a refused init string.

#include "tests/e2e_cli/cli_fixture.h"
#include "tests/support/sim_printers.h"

namespace zqv::cli::testing {
namespace {

class DialectFixture : public CliFixture {
 protected:
  static sim::Scenario V253Modem(std::vector<sim::Codec> codecs, bool markers = false) {
    sim::Scenario scenario = FastScenario();
    scenario.dialect = sim::Dialect::V253;
    scenario.codecs = std::move(codecs);
    scenario.dtmfMarkers = markers;
    return scenario;
  }
};

class DialectCodecTest : public DialectFixture, public ::testing::WithParamInterface<sim::Codec> {};

TEST_P(DialectCodecTest, V253CallSucceedsAndEventsAreNoDigits) {
  StartModem(V253Modem({GetParam()}));
  const std::string greeting = std::string(ZQV_SAMPLES_DIR) + "/greeting.wav";
  auto cli = Start({"--dialect", "v253", "open", "dial", "5551234", "play", greeting, "dtmf", "3",
                    "hangup", "close"});
  ASSERT_TRUE(cli->WaitForOut("step 3 play", 10s)) << Printed(*cli);
  modem->SendCodes("sq12#", sim::Anchor::Now, 0ms, 20ms);
  EXPECT_EQ(cli->Finish(10s), 0) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(
      cli->Out(),
      {"modem: ATE1Q0V1<CR>",
       "AT+VSM=" + std::to_string(sim::InfoOf(GetParam()).number) + ",8000<CR>", "step 1 open: ok",
       "step 3 play", "step 4 dtmf 3: ok, digits \"12#\"", "step 6 close: ok"}));
  const sim::Recording record = modem->Snapshot();
  ASSERT_EQ(record.transmits.size(), 1u);
  EXPECT_TRUE(record.transmits[0].ended);
}

INSTANTIATE_TEST_SUITE_P(Codecs, DialectCodecTest,
                         ::testing::Values(sim::Codec::Gsm, sim::Codec::Ima, sim::Codec::Ulaw,
                                           sim::Codec::Alaw, sim::Codec::Linear16,
                                           sim::Codec::Linear8s, sim::Codec::Linear8u),
                         ::testing::PrintToStringParamName());

using DialectTest = DialectFixture;

// The codec is the best the port's settings carry, or the one --codec names.
TEST_F(DialectTest, TheCodecFollowsThePortSettingsOrTheOneAskedFor) {
  struct Case {
    std::vector<std::string> options;
    std::string selected;  // the line the open ends with, or the error it prints
    int status;
  };
  const std::vector<std::string> all = {"--dialect", "v253"};
  const Case cases[] = {
      {{"--settings", "38400,n,8,1"}, "AT+VSM=132,8000<CR>", 0},   // IMA: the fewest bytes
      {{"--settings", "115200,n,8,1"}, "AT+VSM=130,8000<CR>", 0},  // mu-law
      {{"--settings", "230400,n,8,1"}, "AT+VSM=133,8000<CR>", 0},  // 16-bit
      {{"--settings", "230400,n,8,1", "--codec", "alaw"}, "AT+VSM=131,8000<CR>", 0},
      {{"--codec", "gsm"},
       "error \"The modem does not offer GSM 06.10 at 8000 Hz (UNSIGNED PCM",
       11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    StartModem(V253Modem({sim::Codec::Linear8u, sim::Codec::Ulaw, sim::Codec::Alaw, sim::Codec::Ima,
                          sim::Codec::Linear16}));
    std::vector<std::string> args = all;
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"open", "close"});
    auto cli = Start(args);
    EXPECT_EQ(cli->Finish(10s), c.status) << Printed(*cli);
    EXPECT_TRUE(LinesInOrder(cli->Out() + cli->Err(), {c.selected})) << Printed(*cli);
    modem.reset();
  }
}

TEST_F(DialectTest, AutoIsTheDefaultAndFindsEitherSet) {
  struct Case {
    sim::Scenario scenario;
    std::string codes;
    std::string settled;
  };
  const Case cases[] = {
      {FastScenario(), "12#", "voice command set \"#\", codec GSM 06.10"},
      {V253Modem({sim::Codec::Ulaw}, true), "12#", "voice command set V.253, codec G.711 mu-law"},
  };
  for (const Case& c : cases) {
    StartModem(c.scenario);
    const std::string voice = VoiceFile(25);
    auto cli = Start({"open", "dial", "5551234", "play", voice, "dtmf", "3", "hangup", "close"});
    ASSERT_TRUE(cli->WaitForOut("step 3 play", 10s)) << Printed(*cli);
    modem->SendCodes(c.codes, sim::Anchor::Now, 0ms, 20ms);
    EXPECT_EQ(cli->Finish(10s), 0) << Printed(*cli);
    EXPECT_TRUE(
        LinesInOrder(cli->Out(), {"modem: AT#CLS=?<CR>", "step 1 open: ok",
                                  "step 4 dtmf 3: ok, digits \"12#\"", "step 6 close: ok"}));
    EXPECT_NE(cli->Err().find(c.settled), std::string::npos) << Printed(*cli);
    modem.reset();
  }
}

TEST_F(DialectTest, ARefusedInitStringFailsTheOpenOrWarnsInTheHashSet) {
  StartModem(V253Modem({sim::Codec::Ulaw}));
  auto failing = Start({"--dialect", "auto", "--init", "AT&H1", "open", "close"}, 10);
  EXPECT_EQ(failing->Finish(10s), 11) << Printed(*failing);
  EXPECT_TRUE(LinesInOrder(failing->Out(),
                           {"step 1 open: failed, digits \"\", error \"The modem refused AT&H1: "
                            "ERROR\""}));

  auto warned = Start({"--dialect", "hash", "--init", "AT&H1", "open", "close"}, 10);
  EXPECT_EQ(warned->Finish(10s), 0) << Printed(*warned);
  EXPECT_NE(warned->Err().find("zqv: warning: the modem answered the init string with ERROR"),
            std::string::npos)
      << Printed(*warned);
}

TEST_F(DialectTest, SimulateRunsTheV253ModemWhenAskedFor) {
  const std::string voice = VoiceFile(10);
  CliProcess cli({"--simulate", "--dialect", "v253", "open", "dial", "5551234", "play", voice,
                  "dtmf", "3", "hangup", "close"},
                 {});
  EXPECT_EQ(cli.Finish(20s), 0) << Printed(cli);
  EXPECT_TRUE(LinesInOrder(cli.Out(), {"AT+FCLASS=8<CR>", "step 1 open: ok", "AT+VTX<CR>",
                                       "step 4 dtmf 3: ok, digits \"123\"", "step 6 close: ok"}));
}

}  // namespace
}  // namespace zqv::cli::testing
