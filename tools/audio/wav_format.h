#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zqv::audio {

// Microsoft GSM 6.10, the one WAV coding the modem path understands.
inline constexpr std::uint16_t WavFormatGsm610 = 0x0031;

// The start of a RIFF WAVE file's "fmt " chunk.
struct WavFormat {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
};

// The "fmt " chunk of a RIFF WAVE file, or nothing for other content.
std::optional<WavFormat> ReadWavFormat(const std::vector<std::uint8_t>& bytes);

}  // namespace zqv::audio
