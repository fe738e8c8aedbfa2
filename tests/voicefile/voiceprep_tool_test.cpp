// zqv-voiceprep end to end: real input files in, exit status and output files checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "sound_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "voice_bytes.h"

extern char** environ;

namespace zqv::test {
namespace {

namespace fs = std::filesystem;

struct TRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class VoicePrepTool : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return (Dir / name).string(); }

  // fileSizeLimit: the most bytes the tool may write to a file, as on a nearly full disk.
  TRun Run(std::vector<std::string> args, std::optional<rlim_t> fileSizeLimit = {}) const {
    args.insert(args.begin(), ZQV_VOICEPREP);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string out = File("stdout.txt");
    const std::string err = File("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    TRun run;
    // The tool inherits the limit, and SIGXFSZ ignored, so a write past it fails as on a full
    // disk instead of killing the tool.
    std::optional<testing_support::FileSizeLimit> limit;
    if (fileSizeLimit) limit.emplace(*fileSizeLimit);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    limit.reset();
    if (spawned == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = Slurp(out);
    run.Err = Slurp(err);
    return run;
  }

  testing_support::TempDir temp{"voiceprep"};
  fs::path Dir = temp.Path();
};

// Crossings of zero a second, half the frequency of a tone.
double ToneFrequency(const std::vector<short>& samples, int rate) {
  // The middle half, away from the edges of the coder and the resampler.
  const std::size_t from = samples.size() / 4;
  const std::size_t to = 3 * samples.size() / 4;
  int crossings = 0;
  for (std::size_t n = from + 1; n < to; ++n) {
    if ((samples[n - 1] < 0) != (samples[n] < 0)) ++crossings;
  }
  return crossings / 2.0 * rate / static_cast<double>(to - from);
}

struct TInput {
  const char* Name;
  int Format;
  int Rate;
  int Channels;
  double Seconds;
};

void PrintTo(const TInput& input, std::ostream* os) {
  *os << input.Name;
}

class ConvertInput : public VoicePrepTool, public ::testing::WithParamInterface<TInput> {};

TEST_P(ConvertInput, BecomesAModemGsmWav) {
  const TInput& input = GetParam();
  const std::string in = File(std::string("in.") + input.Name);
  WriteTone(in, input.Format, input.Rate, input.Channels, input.Seconds, 440);
  const std::string out = File("out.wav");
  const TRun run = Run({in, out});
  ASSERT_EQ(run.Status, 0) << run.Err;

  const TSound sound = ReadSound(out);
  EXPECT_EQ(sound.Info.format, SF_FORMAT_WAV | SF_FORMAT_GSM610);
  EXPECT_EQ(sound.Info.samplerate, 8000);
  EXPECT_EQ(sound.Info.channels, 1);
  // The whole input, made up to an even number of 320-sample blocks.
  const auto expected = static_cast<sf_count_t>(input.Seconds * 8000);
  EXPECT_EQ(sound.Info.frames % 640, 0);
  EXPECT_GE(sound.Info.frames, expected);
  EXPECT_LT(sound.Info.frames, expected + 640);
  // The pitch survives the rate conversion.
  EXPECT_NEAR(ToneFrequency(sound.Samples, 8000), 440, 440 * 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ConvertInput,
    ::testing::Values(TInput{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1.5},
                      TInput{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1, 1.0},
                      TInput{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 16000, 1, 1.2},
                      TInput{"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, 0.7}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST_F(VoicePrepTool, ModemDataAndItsDecodingAgreeWithTheWav) {
  const std::string tone = File("tone.wav");
  const std::string gsm = File("gsm.wav");
  const std::string voice = File("voice.vd");
  WriteTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 1.0, 300);
  ASSERT_EQ(Run({tone, gsm}).Status, 0);
  const TRun modem = Run({"--modem", gsm, voice});
  ASSERT_EQ(modem.Status, 0) << modem.Err;
  EXPECT_EQ(modem.Err, "");

  std::ifstream in(voice, std::ios::binary);
  const TBytes data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const TSound wav = ReadSound(gsm);
  ASSERT_EQ(data.size(), static_cast<std::size_t>(wav.Info.frames / 160) * VoiceFrameSize);
  for (std::size_t at = 0; at < data.size(); at += VoiceFrameSize) {
    ASSERT_EQ(data[at], 0xFE);
    ASSERT_EQ(data[at + 2] >> 4, 0xD) << "frame at " << at;
    ASSERT_EQ(data[at + 37], 0xA5);
  }

  // Both forms decode to the same PCM.
  ASSERT_EQ(Run({"--decode", gsm, File("from-wav.wav")}).Status, 0);
  ASSERT_EQ(Run({"--decode", voice, File("from-voice.wav")}).Status, 0);
  const TSound fromWav = ReadSound(File("from-wav.wav"));
  const TSound fromVoice = ReadSound(File("from-voice.wav"));
  EXPECT_EQ(fromVoice.Info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(fromVoice.Info.samplerate, 8000);
  EXPECT_EQ(fromVoice.Samples, fromWav.Samples);
  EXPECT_EQ(fromVoice.Samples, DecodeVoiceData(data));
}

TEST_F(VoicePrepTool, ReportsBadInput) {
  const std::string garbage = File("garbage.bin");
  std::ofstream(garbage, std::ios::binary) << std::string(500, '\x42');
  // A GSM WAV cut short: its "data" chunk runs past the end.
  const std::string pastEnd = File("past-end.wav");
  WriteTone(pastEnd, SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1, 0.5, 300);
  fs::resize_file(pastEnd, fs::file_size(pastEnd) - 100);
  const std::string pcm = File("pcm.wav");
  WriteTone(pcm, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 0.1, 300);
  const std::string out = File("out");

  const struct {
    std::vector<std::string> Args;
    int Status;
    std::string Err;  // a piece of the message
  } cases[] = {
      {{}, 2, "expected IN and OUT"},
      {{"--bogus", pcm, out}, 2, "unknown option --bogus"},
      {{pcm}, 2, "expected IN and OUT"},
      {{File("missing.wav"), out}, 1, "missing.wav: cannot be read as audio"},
      {{garbage, out}, 1, "garbage.bin: cannot be read as audio"},
      {{"--decode", garbage, out}, 1, "neither audio that libsndfile reads"},
      {{"--modem", File("missing.wav"), out}, 1, "missing.wav: cannot be opened"},
      {{"--modem", pastEnd, out}, 1, "runs past the end of the file"},
      {{"--modem", garbage, out}, 1, "garbage.bin: it is neither voice data"},
      {{pcm, pcm}, 1, "same file"},
  };
  for (const auto& c : cases) {
    const TRun run = Run(c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Err;
    EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(out)) << c.Err;
  }
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Every mode writes its output under another name and puts it in place at the end: a run that
// fails leaves OUT as it was, or absent, and nothing else behind.
TEST_F(VoicePrepTool, AFailedWriteLeavesTheOutputAsItWas) {
  const std::string tone = File("tone.wav");
  const std::string gsm = File("gsm.wav");
  WriteTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 10.0, 300);
  ASSERT_EQ(Run({tone, gsm}).Status, 0);
  const std::string out = File("out");
  const std::vector<std::string> modes[] = {{tone}, {"--modem", gsm}, {"--decode", gsm}};
  for (const auto& mode : modes) {
    // 16 bytes fail the header, 4 KiB the data (each output is 16 KiB or more).
    for (const rlim_t limit : {rlim_t{16}, rlim_t{4096}}) {
      for (const bool existed : {false, true}) {
        SCOPED_TRACE(mode.front() + " limit " + std::to_string(limit) + (existed ? " old" : ""));
        fs::remove(out);
        if (existed) std::ofstream(out, std::ios::binary) << "old";
        const std::set<std::string> before = Names(Dir);
        std::vector<std::string> args = mode;
        args.push_back(out);
        const TRun run = Run(args, limit);
        EXPECT_EQ(run.Status, 1) << run.Err;
        if (limit > 16) {
          EXPECT_NE(run.Err.find(out), std::string::npos) << run.Err;
        }
        EXPECT_EQ(fs::exists(out) ? Slurp(out) : "<none>", existed ? "old" : "<none>");
        EXPECT_EQ(Names(Dir), before);
      }
    }
    // Without a limit the same run succeeds, with the mode a new file gets.
    fs::remove(out);
    std::vector<std::string> args = mode;
    args.push_back(out);
    ASSERT_EQ(Run(args).Status, 0) << mode.front();
    EXPECT_EQ(fs::status(out).permissions(), fs::status(File("stderr.txt")).permissions());
  }
}

// Audio that is not voice data becomes the GSM WAV the plain conversion makes, then voice data.
TEST_F(VoicePrepTool, ModemInputOfOtherAudioIsConvertedFirst) {
  const struct {
    const char* Name;
    int Format;
  } inputs[] = {{"pcm.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}};
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.Name);
    const std::string in = File(input.Name);
    WriteTone(in, input.Format, 44100, 2, 0.5, 300);
    const TRun direct = Run({"--modem", in, File("direct.vd")});
    ASSERT_EQ(direct.Status, 0) << direct.Err;
    ASSERT_EQ(Run({in, File("gsm.wav")}).Status, 0);
    ASSERT_EQ(Run({"--modem", File("gsm.wav"), File("via-wav.vd")}).Status, 0);
    const std::string voice = Slurp(File("direct.vd"));
    EXPECT_GE(voice.size(), 25u * VoiceFrameSize);
    EXPECT_EQ(voice, Slurp(File("via-wav.vd")));
  }
}

TEST_F(VoicePrepTool, HelpAndVersionGoToStdout) {
  const struct {
    const char* Arg;
    const char* Start;
  } cases[] = {{"--help", "Usage: zqv-voiceprep"}, {"--version", "zqv-voiceprep (ZQV) "}};
  for (const auto& c : cases) {
    const TRun run = Run({c.Arg});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out.rfind(c.Start, 0), 0u) << run.Out;
    EXPECT_EQ(run.Err, "");
  }
}

}  // namespace
}  // namespace zqv::test
