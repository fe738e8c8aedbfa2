#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zqv {

// A whole WAV file of 8000 Hz mono 16-bit PCM holding the samples.
std::vector<std::uint8_t> MakePcmWav(std::span<const std::int16_t> samples);

}  // namespace zqv
