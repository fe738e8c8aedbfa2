#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zqv {

// A whole Microsoft GSM 6.10 WAV file (format 49, 8000 Hz mono, 65-byte blocks of two frames)
// holding the GSM frames of the voice data: what PrepareVoiceFile reads back and common players
// take. A piece that is not a voice data frame becomes a silent frame, so the timing holds; an
// odd frame count gets one silent frame more.
std::vector<std::uint8_t> MakeGsmWav(std::span<const std::uint8_t> voiceData);

// 33-byte RFC 3551 frames, two of them, to one WAV49 block: the reverse of RepackWav49Block.
void PackWav49Block(const std::uint8_t* frames, std::uint8_t* block);

}  // namespace zqv
