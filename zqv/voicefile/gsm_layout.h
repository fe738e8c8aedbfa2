#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zqv {

// One GSM 06.10 full-rate frame: 260 bits of parameters.
inline constexpr std::size_t GsmFrameBits = 260;
// A frame in the RFC 3551 layout: the 0xD signature nibble, then the parameters.
inline constexpr std::size_t GsmFrameSize = 33;
// A WAV49 block: two frames' parameters packed back to back, least significant bit first.
inline constexpr std::size_t Wav49BlockSize = 65;
inline constexpr std::size_t Wav49BlockBits = 2 * GsmFrameBits;
// The two RFC 3551 frames a WAV49 block becomes.
inline constexpr std::size_t Wav49PairSize = 2 * GsmFrameSize;

// Widths in bits of a frame's 76 parameters in transmission order: LAR1 to LAR8, then per
// sub-frame N, b, M, Xmax and the pulses x1 to x13.
constexpr std::array<std::uint8_t, 76> GsmParameterWidths() {
  std::array<std::uint8_t, 76> widths{6, 6, 5, 5, 4, 4, 3, 3};
  std::size_t next = 8;
  for (int subFrame = 0; subFrame < 4; ++subFrame) {
    for (const std::uint8_t width : {7, 2, 2, 6}) widths[next++] = width;
    for (int pulse = 0; pulse < 13; ++pulse) widths[next++] = 3;
  }
  return widths;
}

}  // namespace zqv
