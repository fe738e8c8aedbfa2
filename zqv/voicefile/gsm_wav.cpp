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

std::array<std::uint8_t, GsmFrameSize> SilentFrame() {
  GsmVoiceDataEncoder encoder;
  std::vector<std::uint8_t> voiceData;
  const std::array<std::int16_t, kGsmFrameSamples> silence{};
  encoder.Encode(silence, voiceData);
  std::array<std::uint8_t, GsmFrameSize> frame{};
  std::copy_n(voiceData.begin() + kGsmAt, GsmFrameSize, frame.begin());
  return frame;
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

TGsmWavBlocks::TGsmWavBlocks() : silent_(SilentFrame()) {}

void TGsmWavBlocks::Add(std::span<const std::uint8_t> voiceData,
                        std::vector<std::uint8_t>& blocks) {
  // A frame split over two calls is first made whole.
  if (!partial_.empty()) {
    const std::size_t take = std::min(VoiceFrameSize - partial_.size(), voiceData.size());
    partial_.insert(partial_.end(), voiceData.begin(), voiceData.begin() + take);
    voiceData = voiceData.subspan(take);
    if (partial_.size() < VoiceFrameSize) return;
    AddVoiceFrame(partial_.data(), blocks);
    partial_.clear();
  }
  for (; voiceData.size() >= VoiceFrameSize; voiceData = voiceData.subspan(VoiceFrameSize)) {
    AddVoiceFrame(voiceData.data(), blocks);
  }
  partial_.assign(voiceData.begin(), voiceData.end());
}

void TGsmWavBlocks::AddVoiceFrame(const std::uint8_t* frame, std::vector<std::uint8_t>& blocks) {
  ++spoken_;
  if (IsVoiceDataFrame(frame)) {
    AddFrame(frame + kGsmAt, blocks);
  } else {
    AddFrame(silent_.data(), blocks);
  }
}

void TGsmWavBlocks::AddFrame(const std::uint8_t* frame, std::vector<std::uint8_t>& blocks) {
  std::copy_n(frame, GsmFrameSize, pair_.begin() + (half_ ? GsmFrameSize : 0));
  half_ = !half_;
  if (half_) return;
  std::array<std::uint8_t, Wav49BlockSize> block{};
  PackWav49Block(pair_.data(), block.data());
  blocks.insert(blocks.end(), block.begin(), block.end());
  ++blocks_;
}

void TGsmWavBlocks::Finish(std::vector<std::uint8_t>& blocks) {
  partial_.clear();  // a piece short of a frame holds no sound
  // An even number of blocks, so that the data chunk needs no pad byte: libsndfile counts a
  // pad byte as the start of one more block.
  while (half_ || blocks_ % 2 != 0) AddFrame(silent_.data(), blocks);
}

std::vector<std::uint8_t> GsmWavHeader(std::uint32_t dataSize, std::uint32_t samples) {
  std::vector<std::uint8_t> wav;
  wav.reserve(kGsmWavHeaderSize);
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
  PutLittle(wav, samples, 4);
  PutTag(wav, "data");
  PutLittle(wav, dataSize, 4);
  return wav;
}

std::vector<std::uint8_t> MakeGsmWav(std::span<const std::uint8_t> voiceData) {
  TGsmWavBlocks coder;
  std::vector<std::uint8_t> blocks;
  coder.Add(voiceData, blocks);
  coder.Finish(blocks);
  std::vector<std::uint8_t> wav =
      GsmWavHeader(static_cast<std::uint32_t>(blocks.size()),
                   static_cast<std::uint32_t>(coder.SpokenFrames() * kGsmFrameSamples));
  wav.insert(wav.end(), blocks.begin(), blocks.end());
  return wav;
}

}  // namespace zqv
