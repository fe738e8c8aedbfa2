// What a record leaves on disk: a GSM 6.10 WAV that PrepareVoiceFile and libsndfile read back,
// written whole or not at all.

#include "zqv/voicefile/record_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "speech_like.h"
#include "tests/support/correlation.h"
#include "tests/support/temp_dir.h"
#include "zqv/voicefile/gsm_wav.h"
#include "zqv/voicefile/linear_pcm.h"
#include "zqv/voicefile/voice_codec.h"
#include "zqv/voicefile/voice_file.h"
#include "zqv/voicefile/wav49_block.h"

namespace zqv::test {
namespace {

namespace fs = std::filesystem;

using testing_support::TempDir;

std::vector<std::uint8_t> VoiceData(std::span<const std::int16_t> samples) {
  VoiceEncoder encoder(VoiceCodecKind::Gsm);
  std::vector<std::uint8_t> out;
  encoder.Encode(samples, out);
  encoder.Finish(out);
  return out;
}

std::vector<std::uint8_t> Prepared(const std::vector<std::uint8_t>& file) {
  TMemoryStream stream;
  stream.Write(file.data(), file.size());
  stream.SetPosition(0);
  EXPECT_EQ(PrepareVoiceFile(stream), 0);
  return {stream.Data(), stream.Data() + stream.Size()};
}

TEST(PackWav49Block, UndoesTheRepack) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::array<std::uint8_t, Wav49BlockSize> block{};
    for (auto& b : block) b = static_cast<std::uint8_t>(random());
    std::array<std::uint8_t, Wav49PairSize> frames{};
    RepackWav49Block(block.data(), frames.data());
    std::array<std::uint8_t, Wav49BlockSize> again{};
    PackWav49Block(frames.data(), again.data());
    ASSERT_EQ(again, block) << "round " << round;
  }
}

TEST(MakeGsmWav, PlayFilesGetsTheSameFramesBack) {
  // Silent frames fill up to a whole number of block pairs.
  for (const std::size_t frames : {std::size_t{1}, std::size_t{40}, std::size_t{42}}) {
    const auto speech = SpeechLike(0.02 * static_cast<double>(frames), 3);
    const std::vector<std::uint8_t> voice = VoiceData(speech);
    ASSERT_EQ(voice.size(), frames * VoiceFrameSize);
    const std::vector<std::uint8_t> back = Prepared(MakeGsmWav(voice));
    ASSERT_EQ(back.size(), (frames + 3) / 4 * 4 * VoiceFrameSize) << frames;
    EXPECT_TRUE(std::equal(voice.begin(), voice.end(), back.begin())) << frames;
  }
}

TEST(MakeGsmWav, APieceThatIsNoFrameBecomesSilenceInItsPlace) {
  std::vector<std::uint8_t> voice = VoiceData(SpeechLike(0.08, 5));  // four frames, two blocks
  std::fill_n(voice.begin() + VoiceFrameSize, VoiceFrameSize, 0x55);
  const std::vector<std::uint8_t> back = Prepared(MakeGsmWav(voice));
  ASSERT_EQ(back.size(), voice.size());
  EXPECT_TRUE(std::equal(voice.begin(), voice.begin() + VoiceFrameSize, back.begin()));
  EXPECT_TRUE(std::equal(voice.begin() + 2 * VoiceFrameSize, voice.end(),
                         back.begin() + 2 * VoiceFrameSize));
  std::vector<std::int16_t> decoded;
  VoiceDecoder(VoiceCodecKind::Gsm).Decode(back, decoded);
  for (std::size_t n = kGsmFrameSamples; n < 2 * kGsmFrameSamples; ++n) {
    EXPECT_LT(std::abs(decoded[n]), 64) << n;
  }
}

// libsndfile as the common player: it opens the file as GSM 6.10 and decodes what libgsm does.
TEST(MakeGsmWav, LibsndfileReadsItAsGsm) {
  const TempDir dir;
  const auto speech = SpeechLike(1.0, 11);
  const std::vector<std::uint8_t> voice = VoiceData(speech);
  const fs::path file = dir.Path() / "m.wav";
  const auto wav = MakeGsmWav(std::span(voice).first(49 * VoiceFrameSize));  // 52 frames
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  SF_INFO info{};
  SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_GSM610);
  EXPECT_EQ(info.samplerate, 8000);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.frames, 52 * static_cast<sf_count_t>(kGsmFrameSamples));
  std::vector<std::int16_t> read(static_cast<std::size_t>(info.frames));
  EXPECT_EQ(sf_readf_short(sf, read.data(), info.frames), info.frames);
  sf_close(sf);
  std::vector<std::int16_t> ours;
  VoiceDecoder(VoiceCodecKind::Gsm).Decode(std::span(voice).first(49 * VoiceFrameSize), ours);
  EXPECT_TRUE(std::equal(ours.begin(), ours.end(), read.begin()));
}

TEST(WriteRecordFile, AnotherCodecIsCodedToGsm) {
  const TempDir dir;
  const auto speech = SpeechLike(0.4, 13);
  std::vector<std::uint8_t> ulaw;
  VoiceEncoder(VoiceCodecKind::MuLaw).Encode(speech, ulaw);
  const fs::path file = dir.Path() / "u.wav";
  WriteRecordFile(file.string(), ulaw, VoiceCodecKind::MuLaw);
  TMemoryStream stream;
  stream.LoadFromFile(file.string());
  ASSERT_EQ(PrepareVoiceFile(stream), 0);
  EXPECT_EQ(stream.Size(), 20 * VoiceFrameSize);  // 400 ms
}

std::vector<std::uint8_t> FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A record is written as it comes: in pieces of any size it is the file made from the whole.
TEST(TRecordFile, WrittenInPiecesItIsTheFileOfTheWhole) {
  const TempDir dir;
  const auto speech = SpeechLike(0.9, 17);
  const auto line = [&](VoiceCodecKind kind) {
    std::vector<std::uint8_t> bytes;
    VoiceEncoder encoder(kind);
    encoder.Encode(speech, bytes);
    encoder.Finish(bytes);
    return bytes;
  };
  // Codecs of whole bytes, of half bytes (IMA ADPCM) and of two bytes a sample.
  const struct {
    VoiceCodecKind kind;
    std::vector<std::uint8_t> line;
  } cases[] = {{VoiceCodecKind::Gsm, VoiceData(speech)},
               {VoiceCodecKind::MuLaw, line(VoiceCodecKind::MuLaw)},
               {VoiceCodecKind::ImaAdpcm, line(VoiceCodecKind::ImaAdpcm)},
               {VoiceCodecKind::Linear16, line(VoiceCodecKind::Linear16)},
               {VoiceCodecKind::Linear8Unsigned, line(VoiceCodecKind::Linear8Unsigned)}};
  std::mt19937 random(5);
  for (const auto& c : cases) {
    const fs::path whole = dir.Path() / "whole.wav";
    const fs::path pieces = dir.Path() / "pieces.wav";
    fs::remove(pieces);
    WriteRecordFile(whole.string(), c.line, c.kind, TFileExisting::Replace);
    TRecordFile record(pieces.string(), c.kind);
    for (std::size_t at = 0; at < c.line.size();) {
      const std::size_t n = std::min<std::size_t>(random() % 100, c.line.size() - at);
      EXPECT_TRUE(record.Add(std::span(c.line).subspan(at, n)));
      at += n;
    }
    EXPECT_FALSE(fs::exists(pieces)) << "nothing is there before it is published";
    EXPECT_EQ(record.Publish(TFileExisting::Replace), pieces.string());
    EXPECT_EQ(FileBytes(pieces), FileBytes(whole));
    if (c.kind == VoiceCodecKind::Gsm) {
      EXPECT_EQ(FileBytes(whole), MakeGsmWav(c.line));
    }
  }
}

std::vector<std::int16_t> Heard(const fs::path& file) {
  std::vector<std::int16_t> samples;
  VoiceDecoder(VoiceCodecKind::Gsm).Decode(Prepared(FileBytes(file)), samples);
  return samples;
}

// Which 8-bit coding came is seen from the data, whichever the modem's listing gave: a long
// record and one shorter than the look, speech and silence.
TEST(TRecordFile, Reads8BitLinearAsItsDataShows) {
  const TempDir dir;
  const auto speech = SpeechLike(0.9, 23);
  const std::vector<std::int16_t> quiet(400, 0);
  for (const auto& said : {speech, quiet}) {
    for (const VoiceCodecKind sent :
         {VoiceCodecKind::Linear8Signed, VoiceCodecKind::Linear8Unsigned}) {
      std::vector<std::uint8_t> line;
      VoiceEncoder(sent).Encode(said, line);
      const fs::path right = dir.Path() / "right.wav";
      WriteRecordFile(right.string(), line, sent, TFileExisting::Replace);
      for (const VoiceCodecKind listed :
           {VoiceCodecKind::Linear8Signed, VoiceCodecKind::Linear8Unsigned}) {
        const fs::path got = dir.Path() / "got.wav";
        TRecordFile record(got.string(), listed);
        for (std::size_t at = 0; at < line.size(); at += 300) {
          record.Add(std::span(line).subspan(at, std::min<std::size_t>(300, line.size() - at)));
        }
        record.Publish(TFileExisting::Replace);
        EXPECT_EQ(FileBytes(got), FileBytes(right))
            << said.size() << " samples, sent " << VoiceCodecName(sent) << ", listed "
            << VoiceCodecName(listed);
      }
      if (said.size() == quiet.size()) {
        const std::vector<std::int16_t> heard = Heard(right);
        EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](std::int16_t v) {
          return v > -64 && v < 64;
        })) << "silence stays silent";
      }
    }
  }
}

TEST(Linear8KindOf, GoesByTheSideNearerZero) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::optional<VoiceCodecKind> kind;
  };
  const std::vector<Case> cases = {
      {{0x80, 0x7F, 0x81, 0x80}, VoiceCodecKind::Linear8Unsigned},
      {{0x00, 0xFF, 0x01, 0x00}, VoiceCodecKind::Linear8Signed},
      {{0x00, 0x80}, std::nullopt},
      {{}, std::nullopt},
      // A loud stretch among quiet ones still leaves most bytes near zero.
      {{0x00, 0x01, 0x7F, 0x90, 0xFF, 0x02}, VoiceCodecKind::Linear8Signed},
  };
  for (const Case& c : cases) EXPECT_EQ(Linear8KindOf(c.bytes), c.kind) << c.bytes.size();
}

// IMA ADPCM is read in the order it is given: the other order is noise.
TEST(TRecordFile, ReadsImaInTheOrderGiven) {
  const TempDir dir;
  const auto speech = SpeechLike(0.9, 29);
  for (const NibbleOrder order : {NibbleOrder::LowFirst, NibbleOrder::HighFirst}) {
    std::vector<std::uint8_t> line;
    VoiceEncoder(VoiceCodecKind::ImaAdpcm, order).Encode(speech, line);
    const fs::path file = dir.Path() / "ima.wav";
    const NibbleOrder other =
        order == NibbleOrder::LowFirst ? NibbleOrder::HighFirst : NibbleOrder::LowFirst;
    WriteRecordFile(file.string(), line, VoiceCodecKind::ImaAdpcm, TFileExisting::Replace, order);
    EXPECT_GT(testing_support::Correlation(speech, Heard(file)), 0.5);
    WriteRecordFile(file.string(), line, VoiceCodecKind::ImaAdpcm, TFileExisting::Replace, other);
    EXPECT_LT(testing_support::Correlation(speech, Heard(file)), 0.2);
  }
}

// Past the size the file may hold, it ends as a valid WAV holding what fitted.
TEST(TRecordFile, AFileAtItsSizeLimitEndsAsAValidWav) {
  const TempDir dir;
  const std::vector<std::uint8_t> voice = VoiceData(SpeechLike(2.0, 19));  // 100 frames
  const fs::path file = dir.Path() / "full.wav";
  // Room for 1000 bytes of blocks: what stays once the end's room is kept is 6 pairs.
  TRecordFile record(file.string(), VoiceCodecKind::Gsm, NibbleOrder::LowFirst, 1000);
  bool full = false;
  for (std::size_t at = 0; at < voice.size() && !full; at += VoiceFrameSize) {
    full = !record.Add(std::span(voice).subspan(at, VoiceFrameSize));
  }
  EXPECT_TRUE(full);
  EXPECT_TRUE(record.Full());
  EXPECT_FALSE(record.Add(voice)) << "a full file takes nothing more";
  record.Publish(TFileExisting::Refuse);
  const std::vector<std::uint8_t> wav = FileBytes(file);
  ASSERT_EQ(wav.size(), kGsmWavHeaderSize + 12 * Wav49BlockSize);
  SF_INFO info{};
  SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.frames, 24 * static_cast<sf_count_t>(kGsmFrameSamples));
  sf_close(sf);
  const std::vector<std::uint8_t> back = Prepared(wav);
  ASSERT_EQ(back.size(), 24 * VoiceFrameSize);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), voice.begin()));
}

}  // namespace
}  // namespace zqv::test
