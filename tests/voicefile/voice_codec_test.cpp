// The codecs a modem may take, on the way from prepared voice data to the line and back.
#include "zqv/voicefile/voice_codec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sound_files.h"
#include "speech_like.h"
#include "tests/support/correlation.h"
#include "tests/support/signal_to_noise.h"
#include "zqv/voicefile/linear_pcm.h"
#include "zqv/voicefile/voice_file.h"
#include "zqv/voicefile/wav_writer.h"

namespace zqv {
namespace {

using testing_support::Correlation;
using testing_support::SnrDb;
using Samples = std::vector<std::int16_t>;
using Bytes = std::vector<std::uint8_t>;

// Speech at an ordinary line level: peaks at about -3 dB of full scale.
Samples Speech(double seconds, std::uint32_t seed) {
  Samples speech = test::SpeechLike(seconds, seed);
  int peak = 1;
  for (const std::int16_t s : speech) peak = std::max(peak, std::abs(int{s}));
  for (std::int16_t& s : speech) s = static_cast<std::int16_t>(s * 23000 / peak);
  return speech;
}

Bytes Encode(VoiceCodecKind kind, const Samples& samples) {
  Bytes out;
  VoiceEncoder encoder(kind);
  encoder.Encode(samples, out);
  encoder.Finish(out);
  return out;
}

Samples Decode(VoiceCodecKind kind, const Bytes& bytes) {
  Samples out;
  VoiceDecoder(kind).Decode(bytes, out);
  return out;
}

struct CodecCase {
  VoiceCodecKind kind;
  double bytesPerSample;
  double minSnrDb;  // for speech at ordinary levels
};

const CodecCase kCodecs[] = {
    {VoiceCodecKind::ImaAdpcm, 0.5, 18},    {VoiceCodecKind::MuLaw, 1, 30},
    {VoiceCodecKind::ALaw, 1, 30},          {VoiceCodecKind::Linear16, 2, 200},
    {VoiceCodecKind::Linear8Signed, 1, 20}, {VoiceCodecKind::Linear8Unsigned, 1, 20},
};

TEST(VoiceCodec, EachCodecCarriesSpeech) {
  const Samples speech = Speech(4.0, 5);
  for (const CodecCase& c : kCodecs) {
    const Bytes bytes = Encode(c.kind, speech);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(speech.size() * c.bytesPerSample))
        << VoiceCodecName(c.kind);
    const Samples back = Decode(c.kind, bytes);
    ASSERT_EQ(back.size(), speech.size()) << VoiceCodecName(c.kind);
    EXPECT_GE(SnrDb(speech, back), c.minSnrDb) << VoiceCodecName(c.kind);
  }
}

TEST(VoiceCodec, LinearCodesKnownValues) {
  struct Case {
    std::int16_t sample;
    std::uint8_t signed8;
    std::uint8_t unsigned8;
  };
  const Case cases[] = {{0, 0x00, 0x80},     {127, 0x00, 0x80},   {128, 0x01, 0x81},
                        {256, 0x01, 0x81},   {-256, 0xFF, 0x7F},  {-384, 0xFF, 0x7F},
                        {32767, 0x7F, 0xFF}, {-32768, 0x80, 0x00}};
  for (const Case& c : cases) {
    EXPECT_EQ(LinearToSigned8(c.sample), c.signed8) << c.sample;
    EXPECT_EQ(LinearToUnsigned8(c.sample), c.unsigned8) << c.sample;
  }
  EXPECT_EQ(Unsigned8ToLinear(0x80), 0);
  EXPECT_EQ(Unsigned8ToLinear(0x00), -32768);
  EXPECT_EQ(Signed8ToLinear(0x80), -32768);
  EXPECT_EQ(Signed8ToLinear(0x7F), 32512);
  EXPECT_EQ(Encode(VoiceCodecKind::Linear16, {1, -2, 0x1234}),
            (Bytes{0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12}));
}

TEST(VoiceCodec, DecodingInPiecesGivesWhatTheWholeGives) {
  const Samples speech = Speech(1.0, 9);
  for (const VoiceCodecKind kind : {VoiceCodecKind::Gsm, VoiceCodecKind::ImaAdpcm,
                                    VoiceCodecKind::Linear16, VoiceCodecKind::MuLaw}) {
    const Bytes bytes = Encode(kind, speech);
    const Samples whole = Decode(kind, bytes);
    Samples pieces;
    VoiceDecoder decoder(kind);
    // Odd piece sizes split 16-bit samples and voice data frames.
    for (std::size_t at = 0; at < bytes.size(); at += 37) {
      decoder.Decode(std::span(bytes).subspan(at, std::min<std::size_t>(37, bytes.size() - at)),
                     pieces);
    }
    EXPECT_EQ(pieces, whole) << VoiceCodecName(kind);
  }
}

TEST(VoiceCodec, PlayTurnsVoiceDataIntoTheCodecOfTheLine) {
  // Voice data as prepared for a play, and what libgsm alone makes of it.
  const Bytes voiceData = Encode(VoiceCodecKind::Gsm, Speech(3.0, 2));
  const std::vector<short> heard = test::DecodeVoiceData(voiceData);
  const Samples reference(heard.begin(), heard.end());
  EXPECT_EQ(VoiceDataToCodec(voiceData, VoiceCodecKind::Gsm), voiceData);
  for (const CodecCase& c : kCodecs) {
    const Bytes line = VoiceDataToCodec(voiceData, c.kind);
    const Samples played = Decode(c.kind, line);
    ASSERT_EQ(played.size(), reference.size()) << VoiceCodecName(c.kind);
    EXPECT_GE(SnrDb(reference, played), c.minSnrDb) << VoiceCodecName(c.kind);
  }
}

TEST(VoiceCodec, RecordTurnsTheLineIntoVoiceDataFrames) {
  const Samples speech = Speech(2.0, 4);
  for (const CodecCase& c : kCodecs) {
    const Bytes voiceData = CodecToVoiceData(Encode(c.kind, speech), c.kind);
    ASSERT_EQ(voiceData.size(), speech.size() / kGsmFrameSamples * VoiceFrameSize);
    for (std::size_t at = 0; at < voiceData.size(); at += VoiceFrameSize) {
      ASSERT_EQ(voiceData[at], 0xFE);
      ASSERT_EQ(voiceData[at + 1], 0xFE);
      ASSERT_EQ(voiceData[at + 2] >> 4, 0xD) << "GSM signature";
      ASSERT_EQ(voiceData[at + 35], 0x00);
      ASSERT_EQ(voiceData[at + 36], 0xA5);
      ASSERT_EQ(voiceData[at + 37], 0xA5);
    }
    const std::vector<short> heard = test::DecodeVoiceData(voiceData);
    EXPECT_GT(Correlation(speech, Samples(heard.begin(), heard.end())), 0.8)
        << VoiceCodecName(c.kind);
  }
}

TEST(VoiceCodec, BrokenFramesBecomeSilenceAndKeepTheTiming) {
  Bytes voiceData = Encode(VoiceCodecKind::Gsm, Speech(0.2, 1));  // 10 frames
  voiceData[3 * VoiceFrameSize] = 0x00;                           // frame 3 lost its start
  voiceData[5 * VoiceFrameSize + 2] = 0x00;                       // frame 5 lost its GSM signature
  voiceData.insert(voiceData.end(), {0xFE, 0xFE, 0xD0});          // a piece of a frame at the end
  const Samples pcm = Decode(VoiceCodecKind::Gsm, voiceData);
  ASSERT_EQ(pcm.size(), 10 * kGsmFrameSamples);
  for (const std::size_t frame : {3u, 5u}) {
    for (std::size_t i = 0; i < kGsmFrameSamples; ++i) {
      ASSERT_EQ(pcm[frame * kGsmFrameSamples + i], 0) << frame;
    }
  }
  const auto nonZero =
      std::count_if(pcm.begin() + 4 * kGsmFrameSamples, pcm.begin() + 5 * kGsmFrameSamples,
                    [](std::int16_t s) { return s != 0; });
  EXPECT_GT(nonZero, 0) << "the frames around them still decode";
}

TEST(VoiceCodec, RecordingWavReadsBackAsEightKilohertzMonoPcm) {
  const Samples speech = Speech(0.5, 8);
  const Bytes wav = CodecToWav(Encode(VoiceCodecKind::Linear16, speech), VoiceCodecKind::Linear16);
  const std::string path =
      ::testing::TempDir() + "codec_record_" + std::to_string(getpid()) + ".wav";
  {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  }
  const test::TSound sound = test::ReadSound(path);
  std::filesystem::remove(path);
  EXPECT_EQ(sound.Info.samplerate, 8000);
  EXPECT_EQ(sound.Info.channels, 1);
  EXPECT_EQ(sound.Info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(Samples(sound.Samples.begin(), sound.Samples.end()), speech);
  EXPECT_EQ(MakePcmWav({}).size(), 44u);
}

}  // namespace
}  // namespace zqv
