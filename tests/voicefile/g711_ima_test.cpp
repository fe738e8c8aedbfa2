// G.711 and IMA ADPCM against known values and against spandsp as an independent coder.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "speech_like.h"
#include "zqv/voicefile/g711.h"
#include "zqv/voicefile/ima_adpcm.h"
#include "zqv/voicefile/voice_codec.h"
// spandsp last: its headers lean on the standard ones above.
#include <spandsp/telephony.h>
//
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>
#include <spandsp/ima_adpcm.h>

namespace zqv {
namespace {

TEST(G711, KnownCodes) {
  struct Case {
    std::int16_t linear;
    std::uint8_t mu;
    std::uint8_t a;
  };
  // Zero, the smallest steps, full scale both ways and the clipping region.
  const Case cases[] = {{0, 0xFF, 0xD5},      {-1, 0x7F, 0x55},    {32767, 0x80, 0xAA},
                        {-32768, 0x00, 0x2A}, {32635, 0x80, 0xAA}, {8, 0xFE, 0xD5},
                        {1000, 0xCE, 0xFA},   {-1000, 0x4E, 0x7A}};
  for (const Case& c : cases) {
    EXPECT_EQ(LinearToMuLaw(c.linear), c.mu) << c.linear;
    EXPECT_EQ(LinearToALaw(c.linear), c.a) << c.linear;
  }
  const std::pair<std::uint8_t, std::int16_t> mu[] = {{0xFF, 0},      {0x7F, 0}, {0x80, 32124},
                                                      {0x00, -32124}, {0xFE, 8}, {0xCE, 988}};
  for (const auto& [code, linear] : mu) EXPECT_EQ(MuLawToLinear(code), linear) << int(code);
  const std::pair<std::uint8_t, std::int16_t> a[] = {
      {0xD5, 8}, {0x55, -8}, {0xAA, 32256}, {0x2A, -32256}, {0xFA, 1008}};
  for (const auto& [code, linear] : a) EXPECT_EQ(ALawToLinear(code), linear) << int(code);
}

TEST(G711, MatchesSpandspForEverySampleAndCode) {
  for (int x = -32768; x <= 32767; ++x) {
    const auto sample = static_cast<std::int16_t>(x);
    ASSERT_EQ(LinearToMuLaw(sample), linear_to_ulaw(x)) << x;
    ASSERT_EQ(LinearToALaw(sample), linear_to_alaw(x)) << x;
  }
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(MuLawToLinear(byte), ulaw_to_linear(byte)) << code;
    EXPECT_EQ(ALawToLinear(byte), alaw_to_linear(byte)) << code;
  }
}

TEST(G711, ExpandingACodeAndCompandingAgainGivesTheCode) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    // 0x7F is mu-law's negative zero, which codes back as positive zero.
    if (code != 0x7F) {
      EXPECT_EQ(LinearToMuLaw(MuLawToLinear(byte)), byte) << code;
    }
    EXPECT_EQ(LinearToALaw(ALawToLinear(byte)), byte) << code;
  }
}

struct SpandspIma {
  std::unique_ptr<ima_adpcm_state_t, int (*)(ima_adpcm_state_t*)> state{
      ima_adpcm_init(nullptr, IMA_ADPCM_DVI4, 0), ima_adpcm_free};
};

// spandsp's DVI4 packs the earlier sample high and puts a 4-byte header (predictor, step
// index, reserved) in front; from a zero state that header is all zero.
constexpr std::size_t kDvi4Header = 4;

std::vector<std::int16_t> TestSignal() {
  std::vector<std::int16_t> samples = test::SpeechLike(3.0, 7);
  // Full-scale steps drive the predictor into its clamps and the step index to its ends.
  for (int n = 0; n < 400; ++n) samples.push_back(n % 40 < 20 ? 32767 : -32768);
  for (int n = 0; n < 400; ++n) samples.push_back(0);
  return samples;
}

TEST(ImaAdpcm, EncoderMatchesSpandsp) {
  const std::vector<std::int16_t> samples = TestSignal();
  SpandspIma reference;
  std::vector<std::uint8_t> expected(samples.size() / 2 + kDvi4Header + 1);
  const int bytes = ima_adpcm_encode(reference.state.get(), expected.data(), samples.data(),
                                     static_cast<int>(samples.size()));
  ASSERT_EQ(static_cast<std::size_t>(bytes), samples.size() / 2 + kDvi4Header);
  expected.resize(static_cast<std::size_t>(bytes));
  expected.erase(expected.begin(), expected.begin() + kDvi4Header);

  std::vector<std::uint8_t> high;
  ImaAdpcmEncoder(NibbleOrder::HighFirst).Encode(samples, high);
  EXPECT_EQ(high, expected);

  // Low-first packing holds the same nibbles, swapped within each byte.
  std::vector<std::uint8_t> low;
  ImaAdpcmEncoder encoder(NibbleOrder::LowFirst);
  encoder.Encode(samples, low);
  ASSERT_EQ(low.size(), expected.size());
  for (std::size_t i = 0; i < low.size(); ++i) {
    ASSERT_EQ(low[i], static_cast<std::uint8_t>(expected[i] << 4 | expected[i] >> 4)) << i;
  }
}

TEST(ImaAdpcm, DecoderMatchesSpandspOnAnyBytes) {
  std::vector<std::uint8_t> bytes(kDvi4Header, 0);
  std::mt19937 random(11);
  for (int n = 0; n < 20000; ++n) bytes.push_back(static_cast<std::uint8_t>(random()));
  // Long runs of the largest nibbles pin the predictor and the index at their limits.
  bytes.insert(bytes.end(), 300, 0x77);
  bytes.insert(bytes.end(), 300, 0xFF);
  bytes.insert(bytes.end(), 300, 0x00);
  SpandspIma reference;
  std::vector<std::int16_t> expected(2 * bytes.size());
  const int count = ima_adpcm_decode(reference.state.get(), expected.data(), bytes.data(),
                                     static_cast<int>(bytes.size()));
  expected.resize(static_cast<std::size_t>(count));

  std::vector<std::int16_t> got;
  ImaAdpcmDecoder(NibbleOrder::HighFirst).Decode(std::span(bytes).subspan(kDvi4Header), got);
  EXPECT_EQ(got, expected);
}

// Voice modems and IMA ADPCM WAV data hold the earlier sample in the low nibble; every coder
// that is not told otherwise does so too.
TEST(ImaAdpcm, TheEarlierSampleGoesLowUnlessToldOtherwise) {
  // From rest, a step far up codes as 7; the sample after it, no change, as 0 or 8.
  const std::vector<std::int16_t> samples = {1000, 0};
  const auto first = [](const std::vector<std::uint8_t>& bytes) {
    EXPECT_EQ(bytes.size(), 1u);
    return bytes.empty() ? 0 : bytes[0];
  };
  std::vector<std::uint8_t> ima;
  ImaAdpcmEncoder().Encode(samples, ima);
  EXPECT_EQ(first(ima) & 0x0F, 7);
  std::vector<std::uint8_t> voice;
  VoiceEncoder(VoiceCodecKind::ImaAdpcm).Encode(samples, voice);
  EXPECT_EQ(voice, ima);
  std::vector<std::uint8_t> high;
  VoiceEncoder(VoiceCodecKind::ImaAdpcm, NibbleOrder::HighFirst).Encode(samples, high);
  EXPECT_EQ(first(high) >> 4, 7);

  const std::vector<std::uint8_t> byte = {0x07};
  std::vector<std::int16_t> low;
  VoiceDecoder(VoiceCodecKind::ImaAdpcm).Decode(byte, low);
  ASSERT_EQ(low.size(), 2u);
  EXPECT_GT(low[0], 0) << "the low nibble's step up comes first";
  std::vector<std::int16_t> highFirst;
  VoiceDecoder(VoiceCodecKind::ImaAdpcm, NibbleOrder::HighFirst).Decode(byte, highFirst);
  ASSERT_EQ(highFirst.size(), 2u);
  EXPECT_EQ(highFirst[1], low[0]) << "high first: the same step, one sample later";
}

TEST(ImaAdpcm, StateCarriesAcrossPiecesAndAnOddSampleWaits) {
  const std::vector<std::int16_t> samples = test::SpeechLike(0.5, 3);
  std::vector<std::uint8_t> whole;
  ImaAdpcmEncoder one;
  one.Encode(samples, whole);
  std::vector<std::uint8_t> pieces;
  ImaAdpcmEncoder many;
  for (std::size_t at = 0; at < samples.size(); at += 7) {
    many.Encode(std::span(samples).subspan(at, std::min<std::size_t>(7, samples.size() - at)),
                pieces);
  }
  EXPECT_EQ(pieces, whole);

  std::vector<std::uint8_t> odd;
  ImaAdpcmEncoder encoder;
  encoder.Encode(std::span(samples).first(3), odd);
  EXPECT_EQ(odd.size(), 1u);
  encoder.Finish(odd);
  ASSERT_EQ(odd.size(), 2u);
  EXPECT_EQ(odd[1] >> 4, 0) << "the padding nibble is the later one";
  EXPECT_EQ(odd[1] & 0x0F, whole[1] & 0x0F);
}

}  // namespace
}  // namespace zqv
