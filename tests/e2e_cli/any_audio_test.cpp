// Playing files that are not voice data: audio is converted on the way, anything else is
// refused before the call.

#include <signal.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "tests/e2e_cli/incoming_fixture.h"
#include "tests/voicefile/speech_like.h"

namespace zqv::cli::testing {
namespace {

// A short tune: four notes of a quarter second each.
double Tune(double seconds) {
  constexpr double kNotes[] = {440, 660, 550, 880};
  const int note = std::min(3, static_cast<int>(seconds * 4));
  return 0.5 * std::sin(2 * std::numbers::pi * kNotes[note] * seconds);
}

void WriteTune(const std::string& path, int format, int rate, int channels) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> samples;
  for (int n = 0; n < rate; ++n) {
    samples.insert(samples.end(), static_cast<std::size_t>(channels),
                   static_cast<float>(Tune(static_cast<double>(n) / rate)));
  }
  sf_writef_float(file, samples.data(), rate);
  sf_close(file);
}

// The best normalised correlation of what the modem played with the tune at 8000 Hz, over
// delays of up to 100 ms (the coder and the resampler each delay it a little).
double BestCorrelation(const std::vector<std::int16_t>& played) {
  std::vector<double> tune(8000);
  for (std::size_t n = 0; n < tune.size(); ++n) tune[n] = Tune(static_cast<double>(n) / 8000);
  double best = 0;
  for (std::size_t lag = 0; lag <= 800 && lag < played.size(); ++lag) {
    double cross = 0, energyPlayed = 0, energyTune = 0;
    for (std::size_t n = 0; n + lag < played.size() && n < tune.size(); ++n) {
      cross += played[n + lag] * tune[n];
      const double sample = played[n + lag];
      energyPlayed += sample * sample;
      energyTune += tune[n] * tune[n];
    }
    if (energyPlayed > 0) best = std::max(best, cross / std::sqrt(energyPlayed * energyTune));
  }
  return best;
}

using AnyAudioTest = IncomingFixture;

TEST_F(AnyAudioTest, AudioFilesPlayTheirSound) {
  const struct {
    const char* name;
    int format;
    int rate;
    int channels;
  } inputs[] = {{"tune.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2},
                {"tune.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}};
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.name);
    modem.reset();  // its end takes its ports entry away
    StartModem();
    const std::string file = (Dir() / input.name).string();
    WriteTune(file, input.format, input.rate, input.channels);
    auto cli = Start({"open", "dial", "5551234", "play", file, "hangup", "close"});

    ASSERT_EQ(cli->Finish(15s), 0) << Printed(*cli);
    EXPECT_TRUE(LinesInOrder(cli->Out(), {"step 3 play " + file + ": ok"}));
    EXPECT_NE(cli->Err().find(file + ": converted to GSM 6.10 voice"), std::string::npos)
        << cli->Err();
    const sim::Recording played = modem->Snapshot();
    ASSERT_EQ(played.transmits.size(), 1u);
    EXPECT_EQ(played.transmits[0].badFrames, 0);
    EXPECT_EQ(played.transmits[0].undecodable, 0);
    // A second of sound, made up to whole WAV49 blocks.
    EXPECT_GE(played.transmits[0].goodFrames, 50);
    EXPECT_LE(played.transmits[0].goodFrames, 54);
    EXPECT_GT(BestCorrelation(played.AllSamples()), 0.7);
  }
}

TEST_F(AnyAudioTest, FileThatIsNeitherVoiceNorAudioIsRefusedBeforeTheCall) {
  StartModem();
  const std::string voice = VoiceFile(5);
  const std::string text = (Dir() / "notes.txt").string();
  std::ofstream(text) << "not a sound, not GSM frames either\n";
  ExpectRefusedBeforeTheCall({"open", "dial", "5551234", "play", voice + "," + text},
                             "step 3 (play " + voice + "," + text + "): cannot play '" + text +
                                 "': it is neither voice data");
}

TEST_F(AnyAudioTest, TheAnsweringMachinePlaysAnAudioGreetingConverted) {
  for (const auto& input : {std::pair{"greeting.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                            std::pair{"greeting.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}}) {
    SCOPED_TRACE(input.first);
    modem.reset();
    StartModem(WithCallerId());
    const std::string greeting = (Dir() / input.first).string();
    WriteTune(greeting, input.second, 44100, 1);
    const std::filesystem::path dir = Messages() / input.first;
    std::filesystem::create_directories(dir);
    auto cli = Start({"answer-machine", "--greeting", greeting, "--messages", dir.string()});
    sim::IncomingCall call = Call("5551234", "ALICE");
    call.voice = test::SpeechLike(0.3, 3);
    CallsAfterOpen({call});
    ASSERT_TRUE(cli->WaitForOut("call 1:", 20s)) << Printed(*cli);
    cli->Signal(SIGINT);
    EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);
    EXPECT_TRUE(LinesInOrder(cli->Out(), {"call 1: 5551234 \"ALICE\" at 12-22 10:15: message "}));
    const sim::Recording played = modem->Snapshot();
    ASSERT_EQ(played.transmits.size(), 1u);
    EXPECT_EQ(played.transmits[0].badFrames, 0);
    EXPECT_EQ(played.transmits[0].undecodable, 0);
    EXPECT_GE(played.transmits[0].goodFrames, 50);
    EXPECT_LE(played.transmits[0].goodFrames, 54);
    EXPECT_GT(BestCorrelation(played.AllSamples()), 0.7);
  }
}

}  // namespace
}  // namespace zqv::cli::testing
