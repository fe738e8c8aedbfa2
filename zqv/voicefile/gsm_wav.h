#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "zqv/voicefile/gsm_layout.h"

namespace zqv {

// A whole Microsoft GSM 6.10 WAV file (format 49, 8000 Hz mono, 65-byte blocks of two frames)
// holding the GSM frames of the voice data: what PrepareVoiceFile reads back and common players
// take. A piece that is not a voice data frame becomes a silent frame, so the timing holds; an
// odd frame count gets one silent frame more.
std::vector<std::uint8_t> MakeGsmWav(std::span<const std::uint8_t> voiceData);

// Bytes of a GSM WAV before its blocks.
inline constexpr std::size_t kGsmWavHeaderSize = 60;
// The header of a GSM WAV whose data chunk holds dataSize bytes of blocks and whose sound
// lasts `samples` samples.
std::vector<std::uint8_t> GsmWavHeader(std::uint32_t dataSize, std::uint32_t samples);

// Voice data frames to the blocks of a GSM WAV as they come, so that a long record never
// needs to be held whole: MakeGsmWav in pieces.
class TGsmWavBlocks {
 public:
  TGsmWavBlocks();
  // Appends the blocks the voice data completes; a piece short of a frame waits for more.
  void Add(std::span<const std::uint8_t> voiceData, std::vector<std::uint8_t>& blocks);
  // Appends the last blocks: silence fills them up to an even number of blocks.
  void Finish(std::vector<std::uint8_t>& blocks);
  // Frames taken from the voice data, the silence that stands in for a piece that is no frame
  // included and the filling at the end not.
  std::uint64_t SpokenFrames() const { return spoken_; }

 private:
  void AddVoiceFrame(const std::uint8_t* frame, std::vector<std::uint8_t>& blocks);
  void AddFrame(const std::uint8_t* gsmFrame, std::vector<std::uint8_t>& blocks);

  std::array<std::uint8_t, GsmFrameSize> silent_;
  std::vector<std::uint8_t> partial_;  // a voice data frame split between calls
  std::array<std::uint8_t, Wav49PairSize> pair_{};
  bool half_ = false;  // pair_ holds its first frame
  std::uint64_t blocks_ = 0;
  std::uint64_t spoken_ = 0;
};

// 33-byte RFC 3551 frames, two of them, to one WAV49 block: the reverse of RepackWav49Block.
void PackWav49Block(const std::uint8_t* frames, std::uint8_t* block);

}  // namespace zqv
