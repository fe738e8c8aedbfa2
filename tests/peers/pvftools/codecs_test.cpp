// pvftools as a second opinion on the codecs a V.253 modem takes: what ZQV codes, rmdtopvf
// reads as ZQV does, and what pvftormd codes, ZQV reads as pvftools does. A-law is left out:
// pvftools' A-law is not G.711's (ZQV's is checked against spandsp's).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/peers/pvftools/pvftools.h"
#include "tests/support/correlation.h"
#include "tests/support/signal_to_noise.h"
#include "tests/support/temp_dir.h"
#include "zqv/base/memory_stream.h"
#include "zqv/voicefile/voice_codec.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv {
namespace {

using testing_support::Correlation;
using testing_support::PvftoolsDecode;
using testing_support::PvftoolsEncode;
using testing_support::SnrDb;
using testing_support::TempDir;

// The sample greeting as 16-bit speech.
std::vector<std::int16_t> Speech() {
  TMemoryStream stream;
  stream.LoadFromFile(std::string(ZQV_SAMPLES_DIR) + "/greeting.wav");
  PrepareVoiceFile(stream);
  std::vector<std::int16_t> samples;
  VoiceDecoder(VoiceCodecKind::Gsm).Decode({stream.Data(), stream.Size()}, samples);
  return samples;
}

// ZQV's coding, in its own default nibble order unless told.
std::vector<std::uint8_t> Encode(VoiceCodecKind kind, const std::vector<std::int16_t>& samples,
                                 std::optional<NibbleOrder> order = std::nullopt) {
  std::vector<std::uint8_t> bytes;
  VoiceEncoder encoder = order ? VoiceEncoder(kind, *order) : VoiceEncoder(kind);
  encoder.Encode(samples, bytes);
  encoder.Finish(bytes);
  return bytes;
}

std::vector<std::int16_t> Decode(VoiceCodecKind kind, const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> samples;
  VoiceDecoder(kind).Decode(bytes, samples);
  return samples;
}

struct Method {
  VoiceCodecKind kind;
  std::uint16_t compression;  // pvftools' V253modem number
  std::uint8_t bits;
  double minSnrDb;  // ZQV's reading against pvftools' of the same bytes (200: sample for sample)
  bool sameBytes;   // both code speech to the same bytes
};

// pvftools' IMA ADPCM decoder rounds its steps a little differently (32 dB apart on speech);
// its 8-bit coders round down where ZQV rounds to the nearest step (a code apart at most).
const Method kMethods[] = {
    {VoiceCodecKind::ImaAdpcm, 5, 4, 28, true},
    {VoiceCodecKind::MuLaw, 6, 8, 200, true},
    {VoiceCodecKind::Linear8Unsigned, 8, 8, 200, false},
    {VoiceCodecKind::Linear8Signed, 9, 8, 200, false},
    {VoiceCodecKind::Linear16, 12, 16, 200, true},
};

double Snr(const std::vector<std::int16_t>& want, const std::vector<std::int16_t>& got) {
  EXPECT_EQ(want.size(), got.size());
  const std::size_t both = std::min(want.size(), got.size());
  return SnrDb(std::span(want).first(both), std::span(got).first(both));
}

TEST(Pvftools, ReadsWhatZqvCodesAsZqvDoes) {
  ZQV_NEED_PVFTOOLS();
  const TempDir dir("zqv-pvftools");
  const std::vector<std::int16_t> speech = Speech();
  for (const Method& m : kMethods) {
    SCOPED_TRACE(VoiceCodecName(m.kind));
    const std::vector<std::uint8_t> line = Encode(m.kind, speech);
    const std::vector<std::int16_t> theirs =
        PvftoolsDecode(dir.Path(), m.compression, m.bits, line);
    ASSERT_FALSE(theirs.empty());
    EXPECT_GE(Snr(Decode(m.kind, line), theirs), m.minSnrDb);
    EXPECT_GT(Correlation(speech, theirs), 0.99);
  }
  // The other nibble order is what a modem would make noise of.
  const std::vector<std::int16_t> theirs = PvftoolsDecode(
      dir.Path(), 5, 4, Encode(VoiceCodecKind::ImaAdpcm, speech, NibbleOrder::HighFirst));
  EXPECT_LT(Correlation(speech, theirs), 0.5);
}

TEST(Pvftools, ZqvReadsWhatPvftoolsCodesAsPvftoolsDoes) {
  ZQV_NEED_PVFTOOLS();
  const TempDir dir("zqv-pvftools");
  const std::vector<std::int16_t> speech = Speech();
  for (const Method& m : kMethods) {
    SCOPED_TRACE(VoiceCodecName(m.kind));
    const std::vector<std::uint8_t> line = PvftoolsEncode(dir.Path(), m.compression, speech);
    ASSERT_FALSE(line.empty());
    const std::vector<std::int16_t> theirs =
        PvftoolsDecode(dir.Path(), m.compression, m.bits, line);
    EXPECT_GE(Snr(theirs, Decode(m.kind, line)), m.minSnrDb);
    const std::vector<std::uint8_t> ours = Encode(m.kind, speech);
    ASSERT_EQ(ours.size(), line.size());
    if (m.sameBytes) {
      EXPECT_TRUE(ours == line);
    } else {
      const std::vector<std::int16_t> a = Decode(m.kind, ours);
      const std::vector<std::int16_t> b = Decode(m.kind, line);
      for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_LE(std::abs(a[i] - b[i]), 256) << "at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace zqv
