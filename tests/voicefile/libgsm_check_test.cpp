// An independent check of the repacking: libgsm codes the same audio in its WAV49 packing and
// in the RFC 3551 packing, and repacking the first must give the second byte for byte.
#include <gsm.h>
#include <gtest/gtest.h>

#include <memory>

#include "speech_like.h"
#include "voice_bytes.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv::test {
namespace {

constexpr std::size_t FrameSamples = 160;

struct TGsmDeleter {
  void operator()(gsm_state* state) const { gsm_destroy(state); }
};
using TGsm = std::unique_ptr<gsm_state, TGsmDeleter>;

TGsm Encoder(bool wav49) {
  TGsm encoder(gsm_create());
  int on = wav49 ? 1 : 0;
  gsm_option(encoder.get(), GSM_OPT_WAV49, &on);
  return encoder;
}

// WAV49 packing alternates 32 and 33 bytes per frame: 65 for each pair.
TBytes Encode(std::vector<std::int16_t> pcm, bool wav49) {
  TGsm encoder = Encoder(wav49);
  TBytes out;
  gsm_byte frame[GsmFrameSize];
  for (std::size_t n = 0; n + FrameSamples <= pcm.size(); n += FrameSamples) {
    gsm_encode(encoder.get(), pcm.data() + n, frame);
    const std::size_t size = wav49 && (n / FrameSamples) % 2 == 0 ? 32 : GsmFrameSize;
    out.insert(out.end(), frame, frame + size);
  }
  return out;
}

class LibgsmCheck : public ::testing::Test {
 protected:
  // Five seconds: 250 frames, 125 WAV49 blocks.
  const std::vector<std::int16_t> Pcm = SpeechLike(5.0, 3551);
  const TBytes Wav49 = Encode(Pcm, true);
  const TBytes Rfc3551 = Encode(Pcm, false);
};

TEST_F(LibgsmCheck, RepackingGivesTheStandardFrames) {
  ASSERT_EQ(Wav49.size(), 125 * Wav49BlockSize);
  ASSERT_EQ(Rfc3551.size(), 250 * GsmFrameSize);
  TMemoryStream stream = StreamOf(Wav49);
  RepackWav49(stream);
  EXPECT_EQ(stream.Bytes(), Rfc3551);
}

TEST_F(LibgsmCheck, PreparedWavFileCarriesTheStandardFrames) {
  // A Microsoft GSM 6.10 file as written by common tools: the "data" tag at offset 52.
  const TBytes header = Join({Text("RIFF"),
                              Little32(static_cast<std::uint32_t>(52 + Wav49.size())),
                              Text("WAVEfmt "),
                              Little32(20),
                              {0x31, 0x00, 0x01, 0x00, 0x40, 0x1F, 0x00, 0x00, 0x59, 0x06,
                               0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x02, 0x00, 0x40, 0x01},
                              Text("fact"),
                              Little32(4),
                              Little32(250 * FrameSamples)});
  ASSERT_EQ(header.size(), 52u);
  TMemoryStream stream = StreamOf(
      Join({header, Text("data"), Little32(static_cast<std::uint32_t>(Wav49.size())), Wav49}));
  ASSERT_EQ(PrepareVoiceFile(stream), 0);
  EXPECT_EQ(stream.Bytes(), Framed(Rfc3551));
}

}  // namespace
}  // namespace zqv::test
