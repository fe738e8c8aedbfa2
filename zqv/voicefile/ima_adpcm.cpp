#include "zqv/voicefile/ima_adpcm.h"

#include <algorithm>
#include <array>

namespace zqv {
namespace {

constexpr std::array<std::int32_t, 89> kStepSizes{
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr std::array<std::int32_t, 16> kIndexSteps{-1, -1, -1, -1, 2, 4, 6, 8,
                                                   -1, -1, -1, -1, 2, 4, 6, 8};

// Both sides rebuild the difference from the nibble the same way, so they stay in step.
void Advance(ImaAdpcmState& state, std::uint8_t nibble) {
  const std::int32_t step = kStepSizes[static_cast<std::size_t>(state.stepIndex)];
  std::int32_t difference = step >> 3;
  if (nibble & 4) difference += step;
  if (nibble & 2) difference += step >> 1;
  if (nibble & 1) difference += step >> 2;
  state.predictor += (nibble & 8) ? -difference : difference;
  state.predictor = std::clamp(state.predictor, -32768, 32767);
  state.stepIndex = std::clamp(state.stepIndex + kIndexSteps[nibble & 0x0F], 0, 88);
}

}  // namespace

std::uint8_t ImaAdpcmEncodeSample(ImaAdpcmState& state, std::int16_t sample) {
  std::int32_t difference = sample - state.predictor;
  std::uint8_t nibble = 0;
  if (difference < 0) {
    nibble = 8;
    difference = -difference;
  }
  std::int32_t step = kStepSizes[static_cast<std::size_t>(state.stepIndex)];
  for (std::uint8_t bit = 4; bit != 0; bit >>= 1) {
    if (difference >= step) {
      nibble |= bit;
      difference -= step;
    }
    step >>= 1;
  }
  Advance(state, nibble);
  return nibble;
}

std::int16_t ImaAdpcmDecodeSample(ImaAdpcmState& state, std::uint8_t nibble) {
  Advance(state, nibble & 0x0F);
  return static_cast<std::int16_t>(state.predictor);
}

void ImaAdpcmEncoder::Put(std::uint8_t nibble, std::vector<std::uint8_t>& out) {
  if (!pending_) {
    pending_ = nibble;
    return;
  }
  const std::uint8_t first = *pending_;
  pending_.reset();
  out.push_back(order_ == NibbleOrder::LowFirst ? static_cast<std::uint8_t>(first | nibble << 4)
                                                : static_cast<std::uint8_t>(first << 4 | nibble));
}

void ImaAdpcmEncoder::Encode(std::span<const std::int16_t> samples,
                             std::vector<std::uint8_t>& out) {
  for (const std::int16_t sample : samples) Put(ImaAdpcmEncodeSample(state_, sample), out);
}

void ImaAdpcmEncoder::Finish(std::vector<std::uint8_t>& out) {
  if (pending_) Put(0, out);
}

void ImaAdpcmDecoder::Decode(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& out) {
  for (const std::uint8_t byte : bytes) {
    const std::uint8_t low = byte & 0x0F;
    const std::uint8_t high = byte >> 4;
    const bool lowFirst = order_ == NibbleOrder::LowFirst;
    out.push_back(ImaAdpcmDecodeSample(state_, lowFirst ? low : high));
    out.push_back(ImaAdpcmDecodeSample(state_, lowFirst ? high : low));
  }
}

}  // namespace zqv
