#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zqv::voiceprep {

// Microsoft GSM 6.10, the one WAV coding the modem path understands.
inline constexpr std::uint16_t WavFormatGsm610 = 0x0031;

// The format tag of a RIFF WAVE file's "fmt " chunk, or nothing for other content.
std::optional<std::uint16_t> WavFormatTag(const std::vector<std::uint8_t>& bytes);

}  // namespace zqv::voiceprep
