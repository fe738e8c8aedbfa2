#include "zqv/voicefile/g711.h"

#include <bit>

namespace zqv {
namespace {

// Segment of a biased magnitude: 0 up to 0xFF, one more for each further bit; 8 and above clip.
int Segment(int magnitude) {
  return std::bit_width(static_cast<unsigned>(magnitude | 0xFF)) - 8;
}

constexpr int kMuLawBias = 0x84;

}  // namespace

std::uint8_t LinearToMuLaw(std::int16_t sample) {
  // Sign and magnitude: -1 codes as the negative zero 0x7F.
  int magnitude = sample;
  int mask = 0xFF;
  if (magnitude < 0) {
    magnitude = kMuLawBias - magnitude;
    mask = 0x7F;
  } else {
    magnitude = kMuLawBias + magnitude;
  }
  const int segment = Segment(magnitude);
  if (segment >= 8) return static_cast<std::uint8_t>(0x7F ^ mask);
  return static_cast<std::uint8_t>(((segment << 4) | ((magnitude >> (segment + 3)) & 0x0F)) ^ mask);
}

std::int16_t MuLawToLinear(std::uint8_t code) {
  const int bits = ~code & 0xFF;
  const int magnitude = (((bits & 0x0F) << 3) + kMuLawBias) << ((bits & 0x70) >> 4);
  return static_cast<std::int16_t>((bits & 0x80) ? kMuLawBias - magnitude : magnitude - kMuLawBias);
}

std::uint8_t LinearToALaw(std::int16_t sample) {
  // One's complement: A-law's decision levels are symmetric about -1/2, so -1 codes as 0.
  int magnitude = sample;
  int mask = 0x55 | 0x80;
  if (magnitude < 0) {
    magnitude = -magnitude - 1;
    mask = 0x55;
  }
  const int segment = Segment(magnitude);
  if (segment >= 8) return static_cast<std::uint8_t>(0x7F ^ mask);
  const int shift = segment == 0 ? 4 : segment + 3;
  return static_cast<std::uint8_t>(((segment << 4) | ((magnitude >> shift) & 0x0F)) ^ mask);
}

std::int16_t ALawToLinear(std::uint8_t code) {
  const int bits = code ^ 0x55;
  int magnitude = (bits & 0x0F) << 4;
  const int segment = (bits & 0x70) >> 4;
  magnitude = segment == 0 ? magnitude + 8 : (magnitude + 0x108) << (segment - 1);
  return static_cast<std::int16_t>((bits & 0x80) ? magnitude : -magnitude);
}

}  // namespace zqv
