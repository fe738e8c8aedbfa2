#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zqv/voicefile/gsm_layout.h"

namespace zqv {

// Entry i is the output bit (bit n is bit n % 8 of byte n / 8, bit 0 the least significant)
// of the two RFC 3551 frames that receives input bit i of a WAV49 block.
constexpr std::array<std::uint16_t, Wav49BlockBits> MakeWav49BitMap() {
  std::array<std::uint16_t, Wav49BlockBits> map{};
  std::size_t input = 0;
  for (std::size_t frame = 0; frame < 2; ++frame) {
    // Stream bits of an RFC 3551 frame run most significant first; the first four are 0xD.
    std::size_t stream = 4;
    for (const std::size_t width : GsmParameterWidths()) {
      for (std::size_t weight = 0; weight < width; ++weight) {
        const std::size_t bit = stream + width - 1 - weight;
        const std::size_t byte = frame * GsmFrameSize + bit / 8;
        map[input++] = static_cast<std::uint16_t>(8 * byte + 7 - bit % 8);
      }
      stream += width;
    }
  }
  return map;
}

inline constexpr std::array<std::uint16_t, Wav49BlockBits> Wav49BitMap = MakeWav49BitMap();

}  // namespace zqv
