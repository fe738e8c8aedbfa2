#pragma once

#include <cstddef>
#include <cstdint>

#include "zqv/voicefile/wav49_bit_map.h"

namespace zqv {

// One WAV49 block (65 bytes) to two RFC 3551 frames (66 bytes), bit by bit through
// Wav49BitMap. The reference that the table-driven form must match.
constexpr void RepackWav49BlockBitwise(const std::uint8_t* block, std::uint8_t* frames) {
  for (std::size_t k = 0; k < Wav49PairSize; ++k) frames[k] = 0;
  for (std::size_t i = 0; i < Wav49BlockBits; ++i) {
    if ((block[i / 8] >> (i % 8)) & 1) {
      const std::uint16_t bit = Wav49BitMap[i];
      frames[bit / 8] = static_cast<std::uint8_t>(frames[bit / 8] | (1u << (bit % 8)));
    }
  }
  frames[0] |= 0xD0;
  frames[GsmFrameSize] |= 0xD0;
}

// The same result from byte-level tables derived from Wav49BitMap.
void RepackWav49Block(const std::uint8_t* block, std::uint8_t* frames);

}  // namespace zqv
