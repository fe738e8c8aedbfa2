// Calls coming in from the command line: wait-ring with the caller, answer, record, and the
// answering machine, which also takes faxes.

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <span>
#include <sstream>
#include <thread>

#include "modemsim/fax/fax_call_pages.h"
#include "tests/e2e_cli/incoming_fixture.h"
#include "tests/support/correlation.h"
#include "tests/support/files_in.h"
#include "tests/support/g3_pages.h"
#include "tests/support/sim_ima_order.h"
#include "tests/voicefile/speech_like.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;
using testing_support::Correlation;
using testing_support::FilesIn;

// How much a stretch of sound moves from sample to sample: speech moves a lot, silence and a
// slow drift of its level (an adaptive codec creeping over silence) hardly at all.
double ChangeRms(std::span<const std::int16_t> samples) {
  double sum = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double d = double(samples[i]) - samples[i - 1];
    sum += d * d;
  }
  return samples.size() < 2 ? 0 : std::sqrt(sum / double(samples.size() - 1));
}

std::size_t LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::istringstream lines(text);
  std::size_t n = 0;
  for (std::string line; std::getline(lines, line);) n += line.starts_with(prefix);
  return n;
}

class IncomingTest : public IncomingFixture {
 protected:
  void AnswerMachineDay(sim::Dialect dialect);
};

TEST_F(IncomingTest, SimulatedCallIsAnsweredGreetedAndRecorded) {
  // The simulated caller reads out the sample greeting.
  const Wav spoken = ReadWav(fs::path(ZQV_SAMPLES_DIR) / "greeting.wav");
  for (const std::string dialect : {"hash", "v253"}) {
    SCOPED_TRACE(dialect);
    const fs::path msg = Dir() / ("msg-" + dialect + ".wav");
    CliProcess cli({"--simulate", "--ima-order", zqv::testing_support::SimulatorImaOrderOption(),
                    "--dialect", dialect, "wait-ring", "answer", "play", "greeting.wav", "record",
                    msg.string(), "10", "hangup"},
                   {"ZQV_TIME_SCALE=10"});
    EXPECT_EQ(cli.Finish(20s), 0) << Printed(cli);
    EXPECT_TRUE(LinesInOrder(
        cli.Out(), {"step 1 wait-ring: ok, digits \"\", caller \"5551234\", name \"ALICE\"",
                    "step 2 answer: ok", "step 3 play", "step 4 record " + msg.string(),
                    "step 5 hangup: ok"}));
    // All the caller said, from its first frame: however the machine is loaded, what may
    // follow it is silence the modem sent while the caller hung up.
    const Wav heard = ReadWav(msg);
    ASSERT_GE(heard.length + 160, spoken.samples.size()) << "no more than a frame short";
    EXPECT_GT(Correlation(heard.samples, spoken.samples), 0.8);
    const std::span<const std::int16_t> after =
        std::span(heard.samples).subspan(std::min(heard.samples.size(), spoken.samples.size()));
    EXPECT_LT(ChangeRms(after), ChangeRms(spoken.samples) / 20)
        << after.size() << " samples after the speech";
  }
  EXPECT_EQ(FilesIn(Dir()), (std::vector<std::string>{"msg-hash.wav", "msg-v253.wav"}))
      << "nothing else";
}

TEST_F(IncomingTest, WaitRingPrintsTheCallerFromEitherForm) {
  for (const auto form : {sim::CallerIdForm::Compact, sim::CallerIdForm::Spaced}) {
    StartModem(WithCallerId());
    auto cli = Start({"wait-ring", "5000", "close"});
    CallsAfterOpen({Call("5550000", "BOB SMITH", form)});
    EXPECT_EQ(cli->Finish(10s), 0) << Printed(*cli);
    EXPECT_TRUE(LinesInOrder(
        cli->Out(), {"ring", "ring, caller \"5550000\"",
                     "step 1 wait-ring 5000: ok, digits \"\", caller \"5550000\", name \"BOB "
                     "SMITH\""}));
  }
}

TEST_F(IncomingTest, AnswerMachineTakesThreeCallsAndKeepsTwoMessages) {
  for (const auto dialect : {sim::Dialect::Hash, sim::Dialect::V253}) {
    SCOPED_TRACE(dialect == sim::Dialect::Hash ? "hash" : "v253");
    AnswerMachineDay(dialect);
  }
}

void IncomingTest::AnswerMachineDay(sim::Dialect dialect) {
  sim::Scenario s = WithCallerId();
  s.dialect = dialect;
  sim::IncomingCall alice = Call("5551234", "ALICE");
  alice.voice = test::SpeechLike(0.6, 5);
  sim::IncomingCall withheld = Call("P", "");
  withheld.voice = std::vector<std::int16_t>{};  // says nothing
  withheld.endCode = 's';
  withheld.endAfter = 60ms;  // a modem takes a while to call it silence
  sim::IncomingCall bob = Call("5550000", "BOB", sim::CallerIdForm::Spaced);
  bob.hangUpInGreeting = 40ms;
  StartModem(s);
  const std::string set = dialect == sim::Dialect::Hash ? "hash" : "v253";
  const fs::path dir = Messages() / set;
  fs::create_directories(dir);
  auto cli = Start({"--dialect", set, "answer-machine", "--greeting", VoiceFile(200), "--messages",
                    dir.string(), "--max", "20"});
  CallsAfterOpen({alice, withheld, bob}, dialect);
  ASSERT_TRUE(cli->WaitForOut("call 3:", 20s)) << Printed(*cli);
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);

  EXPECT_EQ(LinesStartingWith(cli->Out(), "call "), 3u) << cli->Out();
  EXPECT_TRUE(LinesInOrder(cli->Out(), {"call 1: 5551234 \"ALICE\" at 12-22 10:15: message ",
                                        "call 2: withheld at 12-22 10:15: message ",
                                        "call 3: 5550000 \"BOB\" at 12-22 10:15: hung up during"}));
  // The step lines on stderr are numbered within each call and show no limit of their own.
  EXPECT_TRUE(LinesInOrder(
      cli->Err(), {"call 1, step 1 wait for ring 2: ok", "call 1, step 2 answer: ok",
                   "call 1, step 3 play ", "call 1, step 4 record ", "call 1, step 5 hangup: ok",
                   "call 2, step 1 wait for ring 2: ok", "call 2, step 2 answer: ok"}))
      << cli->Err();
  EXPECT_EQ(cli->Err().find("2147483647"), std::string::npos) << cli->Err();
  const auto files = FilesIn(dir);
  ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
  // <date>-<time>-<number>.wav; the same second sorts by the caller.
  const std::regex name("[0-9]{8}-[0-9]{6}-(5551234|withheld)\\.wav");
  for (const auto& file : files) {
    EXPECT_TRUE(std::regex_match(file, name)) << file;
    EXPECT_GT(ReadWav(dir / file).samples.size(), 0u) << file;
  }
  EXPECT_NE(files[0].find("5551234"), files[1].find("5551234"));
}

TEST_F(IncomingTest, AnswerMachineKeepsAVoiceMessageThenAFax) {
  using testing_support::Bitmap;
  using testing_support::PatternPage;
  const std::vector<Bitmap> pages = {PatternPage(2, 60), PatternPage(6, 45)};
  const fs::path source = Dir() / "source.tif";
  testing_support::WriteG3Tiff(source, pages);
  const struct {
    const char* what;
    std::chrono::milliseconds toneAfter;  // from the answer; the greeting lasts 80 ms
    std::size_t records;                  // Alice's, and the fax machine's cut short
  } cases[] = {{"tone in the greeting", 20ms, 1}, {"tone in the message", 400ms, 2}};
  for (const auto dialect : {sim::Dialect::Hash, sim::Dialect::V253}) {
    const std::string set = dialect == sim::Dialect::Hash ? "hash" : "v253";
    for (const auto& c : cases) {
      SCOPED_TRACE(set + ", " + c.what);
      sim::Scenario s = WithCallerId();
      s.dialect = dialect;
      StartModem(s);
      sim::IncomingCall alice = Call("5551234", "ALICE");
      alice.voice = test::SpeechLike(0.6, 5);
      sim::IncomingCall fax = Call("5550100", "");
      fax.voice = std::vector<std::int16_t>{};  // a fax machine says nothing
      fax.endCode = 0;
      fax.faxPages = sim::LoadFaxCallPages(source);
      fax.callingToneAfter = c.toneAfter;
      const fs::path dir = Messages() / (set + "-" + std::to_string(c.toneAfter.count()));
      fs::create_directories(dir);
      auto cli = Start({"--dialect", set, "answer-machine", "--greeting", VoiceFile(40),
                        "--messages", dir.string(), "--max", "20"});
      CallsAfterOpen({alice, fax}, dialect);
      ASSERT_TRUE(cli->WaitForOut("call 2:", 20s)) << Printed(*cli);
      cli->Signal(SIGINT);
      EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);

      EXPECT_TRUE(LinesInOrder(cli->Out(), {"call 1: 5551234 \"ALICE\" at 12-22 10:15: message ",
                                            "call 2: 5550100 at 12-22 10:15: fax " + dir.string()}))
          << cli->Out();
      EXPECT_NE(cli->Out().find(".tif, 2 pages from \"+1 555 0100\"\n"), std::string::npos)
          << cli->Out();
      // The tone that turned the call into a fax is named, not shown among the keys (the
      // V.253 set keeps tones apart from keys already).
      if (dialect == sim::Dialect::Hash) {
        EXPECT_NE(cli->Err().find(", heard fax calling tone"), std::string::npos) << cli->Err();
      }
      EXPECT_EQ(cli->Err().find("digits \"c"), std::string::npos) << cli->Err();
      const auto files = FilesIn(dir);
      ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
      // <date>-<time>-<number>, the fax as a TIFF; the message may fall into the second before.
      const bool tifFirst = files[0].ends_with(".tif");
      const std::string& tif = files[tifFirst ? 0 : 1];
      const std::string& wav = files[tifFirst ? 1 : 0];
      EXPECT_TRUE(std::regex_match(tif, std::regex("[0-9]{8}-[0-9]{6}-5550100\\.tif"))) << tif;
      EXPECT_TRUE(std::regex_match(wav, std::regex("[0-9]{8}-[0-9]{6}-5551234\\.wav"))) << wav;
      EXPECT_GT(ReadWav(dir / wav).samples.size(), 0u);
      EXPECT_EQ(testing_support::DecodeTiff(dir / tif), pages);
      EXPECT_EQ(modem->Snapshot().receives.size(), c.records);
      modem.reset();
    }
  }
}

TEST_F(IncomingTest, AnswerMachineRefusesAGreetingOrFolderItCannotUse) {
  StartModem(WithCallerId());
  const std::string greeting = VoiceFile(5);
  const struct {
    std::string greeting, messages, message;
  } cases[] = {
      {(Dir() / "none.wav").string(), Messages().string(), "cannot read '"},
      {greeting, (Dir() / "absent").string(), "is not a folder"},
      {greeting, greeting, "is not a folder"},
  };
  for (const auto& c : cases) {
    auto cli = Start({"answer-machine", "--greeting", c.greeting, "--messages", c.messages});
    EXPECT_EQ(cli->Finish(10s), 3) << Printed(*cli);
    EXPECT_NE(cli->Err().find("zqv: answer-machine: "), std::string::npos) << cli->Err();
    EXPECT_NE(cli->Err().find(c.message), std::string::npos) << cli->Err();
  }
  EXPECT_TRUE(modem->CommandLines().empty()) << "no call was taken";
}

TEST_F(IncomingTest, CtrlCDuringAMessageKeepsAWholeWavAndNoTemporaryFile) {
  sim::Scenario s = WithCallerId();
  sim::IncomingCall call = Call("5551234", "ALICE");
  call.voice = test::SpeechLike(30.0, 9);  // three seconds at the fast pace
  call.endCode = 0;
  StartModem(s);
  const fs::path dir = Messages();
  auto cli = Start({"answer-machine", "--greeting", VoiceFile(20), "--messages", dir.string()});
  CallsAfterOpen({call});
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  const auto recording = [&] {
    const sim::Recording r = modem->Snapshot();
    return !r.receives.empty() && r.receives.back().framesSent >= 100;
  };
  while (!recording() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(recording()) << Printed(*cli);
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(cli->Out(), {"call 1: 5551234 \"ALICE\" at 12-22 10:15: message "}));
  const auto files = FilesIn(dir);
  ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
  EXPECT_TRUE(files[0].ends_with("-5551234.wav")) << files[0];
  const Wav heard = ReadWav(dir / files[0]);
  EXPECT_GE(heard.samples.size(), 100 * 160u);
  EXPECT_LT(heard.samples.size(), call.voice->size());
  EXPECT_GT(Correlation(heard.samples, *call.voice), 0.5);
  EXPECT_TRUE(modem->Snapshot().receives.back().ended);
  EXPECT_NE(std::find(modem->CommandLines().begin(), modem->CommandLines().end(), "ATH\r"),
            modem->CommandLines().end());
}

}  // namespace
}  // namespace zqv::cli::testing
