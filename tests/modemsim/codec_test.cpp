#include <gtest/gtest.h>

#include <fstream>

#include "modemsim/session/command_line.h"
#include "modemsim/transport/dle.h"
#include "modemsim/voice/voice_frames.h"
#include "modemsim/voice/voice_source.h"
#include "modemsim/voice/wav_file.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"

namespace zqv::sim {
namespace {

using testing_support::TempDir;

struct ParseCase {
  std::string line;
  std::vector<AtCommand> commands;
};

TEST(CommandLine, SplitsLinesIntoCommands) {
  const ParseCase cases[] = {
      {"AT", {}},
      {"ATM0&H1&R2&I0#CLS=8#VLS=0",
       {{"M", "0"}, {"&H", "1"}, {"&R", "2"}, {"&I", "0"}, {"#CLS", "=8"}, {"#VLS", "=0"}}},
      {"ATX0D", {{"X", "0"}, {"D", ""}}},
      {"atdt 555-1234;", {{"D", "t 555-1234;"}}},
      {"AT+FCLASS=2.0;+FCC=1,3,0,2,0", {{"+FCLASS", "=2.0"}, {"+FCC", "=1,3,0,2,0"}}},
      {"AT+fclass=?+FCLASS?", {{"+FCLASS", "=?"}, {"+FCLASS", "?"}}},
      {"AT+FLI=\"+1 555;#\"E0", {{"+FLI", "=\"+1 555;#\"E0"}}},
      {"ATS7=60S0?S", {{"S", "7=60"}, {"S", "0?"}, {"S", ""}}},
      {"noise\x7f"
       "ATe1 q0",
       {{"E", "1"}, {"Q", "0"}}},
      {"AT!&", {{"!", ""}, {"&", ""}}},
      {"AT#VTX", {{"#VTX", ""}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = ParseCommandLine(c.line);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.commands);
  }
  EXPECT_EQ(ParseCommandLine(""), std::nullopt);
  EXPECT_EQ(ParseCommandLine("A T"), std::nullopt);
  EXPECT_EQ(ParseCommandLine("hello"), std::nullopt);
}

TEST(Dle, DecoderSortsDataAndCodesAcrossReads) {
  DleDecoder decoder;
  std::string data;
  std::string codes;
  const auto feed = [&](std::string_view bytes) {
    for (const char b : bytes) {
      const DleDecoder::Step s = decoder.Feed(b);
      data.append(static_cast<std::size_t>(s.dataBytes), s.data);
      if (s.isCode) codes += s.code;
    }
  };
  feed(
      std::string("a\x10\x10"
                  "b\x10\x1a"
                  "c\x10",
                  8));
  feed(std::string("1d\x10\x03", 4));  // the DLE at the end pairs with the next read
  EXPECT_EQ(data, std::string("a\x10"
                              "b\x10\x10"
                              "cd"));
  EXPECT_EQ(codes, std::string("1\x03"));
}

TEST(Dle, EncoderDoublesOrUsesSub) {
  const std::string in("\x10x\x10\x10\x10", 5);
  EXPECT_EQ(DleEncode(in), std::string("\x10\x10x\x10\x10\x10\x10\x10\x10", 9));
  EXPECT_EQ(DleEncode(in, true), std::string("\x10\x10x\x10\x1a\x10\x10", 7));
  EXPECT_EQ(DleEncode(""), "");
}

TEST(VoiceFrames, FramingAndSilence) {
  const std::string gsm(33, '\xd5');
  const std::string frame = FrameGsm(gsm);
  EXPECT_EQ(frame.size(), 38u);
  EXPECT_TRUE(IsWellFramed(frame));
  EXPECT_FALSE(IsWellFramed(frame.substr(0, 37)));
  std::string bad = frame;
  bad[35] = 1;
  EXPECT_FALSE(IsWellFramed(bad));
  const std::string silence = SilenceFrame();
  ASSERT_TRUE(IsWellFramed(silence));
  GsmCodec codec;
  const auto pcm = codec.Decode(silence.substr(2, 33));
  ASSERT_TRUE(pcm);
  for (const auto s : *pcm) EXPECT_LE(std::abs(s), 64);
  EXPECT_EQ(codec.Decode(std::string(33, '\0')), std::nullopt);  // no GSM signature
}

void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(WavFile, WritesWhatItReadsBack) {
  TempDir dir;
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
  ASSERT_TRUE(WriteWav(dir.Path() / "a.wav", samples));
  const std::string bytes = testing_support::FileContent(dir.Path() / "a.wav");
  EXPECT_EQ(bytes.size(), 44 + 12u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  const auto audio = ParsePcmWav(bytes);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->sampleRate, 8000);
  EXPECT_EQ(audio->samples, samples);
  EXPECT_EQ(ParsePcmWav(bytes.substr(0, 40)), std::nullopt);
  EXPECT_FALSE(WriteWav(dir.Path() / "missing" / "a.wav", samples));
}

TEST(VoiceSource, TakesPcmWavFramesOrRawGsm) {
  TempDir dir;
  // 2.5 frames of PCM: two whole frames of voice data.
  ASSERT_TRUE(WriteWav(dir.Path() / "voice.wav", std::vector<std::int16_t>(400, 100)));
  const std::string fromWav = LoadVoiceData(dir.Path() / "voice.wav");
  ASSERT_EQ(fromWav.size(), 76u);
  EXPECT_TRUE(IsWellFramed(fromWav.substr(0, 38)));

  WriteAll(dir.Path() / "frames.bin", fromWav);
  EXPECT_EQ(LoadVoiceData(dir.Path() / "frames.bin"), fromWav);

  WriteAll(dir.Path() / "raw.gsm", fromWav.substr(2, 33) + fromWav.substr(40, 33) + "xx");
  EXPECT_EQ(LoadVoiceData(dir.Path() / "raw.gsm"), fromWav);

  ASSERT_TRUE(WriteWav(dir.Path() / "fast.wav", std::vector<std::int16_t>(400), 16000));
  EXPECT_THROW(LoadVoiceData(dir.Path() / "fast.wav"), std::runtime_error);
  EXPECT_THROW(LoadVoiceData(dir.Path() / "none"), std::runtime_error);
}

}  // namespace
}  // namespace zqv::sim
