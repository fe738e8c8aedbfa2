// The silent frame a GSM WAV holds where the voice data had no frame: its bytes are a constant,
// so that a build without libgsm writes records too; libgsm checks that it is silence.
#include <gsm.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "zqv/voicefile/gsm_layout.h"
#include "zqv/voicefile/gsm_wav.h"
#include "zqv/voicefile/wav49_block.h"

namespace zqv::test {
namespace {

struct TGsmDeleter {
  void operator()(gsm_state* state) const { gsm_destroy(state); }
};
using TGsm = std::unique_ptr<gsm_state, TGsmDeleter>;
using TFrame = std::array<std::uint8_t, GsmFrameSize>;

constexpr std::size_t kHeaderSize = 60;  // RIFF, fmt with its extra, fact and data headers

// The two GSM frames of each WAV49 block of a GSM WAV.
std::vector<TFrame> FramesOf(const std::vector<std::uint8_t>& wav) {
  std::vector<TFrame> frames;
  for (std::size_t at = kHeaderSize; at + Wav49BlockSize <= wav.size(); at += Wav49BlockSize) {
    std::array<std::uint8_t, Wav49PairSize> pair{};
    RepackWav49Block(wav.data() + at, pair.data());
    TFrame first{}, second{};
    std::copy_n(pair.begin(), GsmFrameSize, first.begin());
    std::copy_n(pair.begin() + GsmFrameSize, GsmFrameSize, second.begin());
    frames.push_back(first);
    frames.push_back(second);
  }
  return frames;
}

TEST(GsmWavSilence, APieceThatIsNoVoiceFrameBecomesTheFrameLibgsmCodesSilenceTo) {
  // Three pieces of no frame (one more pads the count to even).
  const std::vector<std::uint8_t> voiceData(3 * 38, 0x55);
  const std::vector<std::uint8_t> wav = MakeGsmWav(voiceData);
  ASSERT_EQ(wav.size(), kHeaderSize + 2 * Wav49BlockSize);
  const std::vector<TFrame> frames = FramesOf(wav);
  ASSERT_EQ(frames.size(), 4u);

  TGsm encoder(gsm_create());
  gsm_signal silence[160] = {};
  TFrame coded{};
  gsm_encode(encoder.get(), silence, coded.data());
  TGsm decoder(gsm_create());
  for (const TFrame& frame : frames) {
    EXPECT_EQ(frame, coded);
    gsm_signal samples[160];
    ASSERT_EQ(gsm_decode(decoder.get(), const_cast<gsm_byte*>(frame.data()), samples), 0);
    // libgsm's silence: the quietest its decoder gives, below -66 dBFS.
    for (const gsm_signal s : samples) EXPECT_LE(std::abs(s), 16);
  }
}

}  // namespace
}  // namespace zqv::test
