#include "zqv/voicefile/gsm_wav.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "zqv/voicefile/gsm_layout.h"
#include "zqv/voicefile/gsm_voice_data.h"
#include "zqv/voicefile/voice_file.h"
#include "zqv/voicefile/wav49_bit_map.h"

namespace zqv {
namespace {

constexpr std::uint32_t kRate = 8000;
constexpr std::uint32_t kSamplesPerBlock = 2 * kGsmFrameSamples;
constexpr std::size_t kGsmAt = 2;  // where the GSM frame sits in a voice data frame

void PutTag(std::vector<std::uint8_t>& out, std::string_view tag) {
  out.insert(out.end(), tag.begin(), tag.end());
}

void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// The frame libgsm codes 20 ms of silence to, as a constant: a build without the coder writes
// records too.
std::array<std::uint8_t, GsmFrameSize> SilentFrame() {
  return {0xD8, 0x20, 0xA2, 0xE1, 0x5A, 0x50, 0x00, 0x49, 0x24, 0x92, 0x49,
          0x24, 0x50, 0x00, 0x49, 0x24, 0x92, 0x49, 0x24, 0x50, 0x00, 0x49,
          0x24, 0x92, 0x49, 0x24, 0x50, 0x00, 0x49, 0x24, 0x92, 0x49, 0x24};
}

bool IsVoiceDataFrame(const std::uint8_t* frame) {
  return frame[0] == 0xFE && frame[1] == 0xFE && (frame[kGsmAt] & 0xF0) == 0xD0;
}

}  // namespace

void PackWav49Block(const std::uint8_t* frames, std::uint8_t* block) {
  std::fill_n(block, Wav49BlockSize, 0);
  for (std::size_t i = 0; i < Wav49BlockBits; ++i) {
    const std::uint16_t bit = Wav49BitMap[i];
    if ((frames[bit / 8] >> (bit % 8)) & 1)
      block[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  }
}

std::vector<std::uint8_t> MakeGsmWav(std::span<const std::uint8_t> voiceData) {
  const std::array<std::uint8_t, GsmFrameSize> silent = SilentFrame();
  std::vector<std::uint8_t> frames;
  for (std::size_t at = 0; at + VoiceFrameSize <= voiceData.size(); at += VoiceFrameSize) {
    const std::uint8_t* frame = voiceData.data() + at;
    if (IsVoiceDataFrame(frame)) {
      frames.insert(frames.end(), frame + kGsmAt, frame + kGsmAt + GsmFrameSize);
    } else {
      frames.insert(frames.end(), silent.begin(), silent.end());
    }
  }
  const std::size_t spoken = frames.size() / GsmFrameSize;
  // An even number of blocks, so that the data chunk needs no pad byte: libsndfile counts a
  // pad byte as the start of one more block.
  while (frames.size() % (2 * Wav49PairSize) != 0) {
    frames.insert(frames.end(), silent.begin(), silent.end());
  }
  const std::size_t blocks = frames.size() / Wav49PairSize;
  const auto dataSize = static_cast<std::uint32_t>(blocks * Wav49BlockSize);
  std::vector<std::uint8_t> wav;
  wav.reserve(60 + dataSize);
  PutTag(wav, "RIFF");
  PutLittle(wav, 4 + 28 + 12 + 8 + dataSize, 4);
  PutTag(wav, "WAVE");
  PutTag(wav, "fmt ");
  PutLittle(wav, 20, 4);
  PutLittle(wav, 0x31, 2);  // GSM 6.10
  PutLittle(wav, 1, 2);     // mono
  PutLittle(wav, kRate, 4);
  PutLittle(wav, kRate * Wav49BlockSize / kSamplesPerBlock, 4);  // 1625 bytes a second
  PutLittle(wav, Wav49BlockSize, 2);
  PutLittle(wav, 0, 2);                 // bits per sample: none for a compressed coding
  PutLittle(wav, 2, 2);                 // two bytes of extra format ...
  PutLittle(wav, kSamplesPerBlock, 2);  // ... the samples of one block
  PutTag(wav, "fact");
  PutLittle(wav, 4, 4);
  // The length without the filling, for players that honour it.
  PutLittle(wav, static_cast<std::uint32_t>(spoken * kGsmFrameSamples), 4);
  PutTag(wav, "data");
  PutLittle(wav, dataSize, 4);
  std::array<std::uint8_t, Wav49BlockSize> block{};
  for (std::size_t b = 0; b < blocks; ++b) {
    PackWav49Block(frames.data() + b * Wav49PairSize, block.data());
    wav.insert(wav.end(), block.begin(), block.end());
  }
  return wav;
}

}  // namespace zqv
