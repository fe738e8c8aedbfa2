#include "zqv/voicefile/wav49_block.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace zqv {
namespace {

// The eight bits of input byte j land within three output bytes starting at Base[j]; Bits[j][v]
// holds what byte value v contributes there, byte Base[j] in the lowest eight bits.
struct TByteScatter {
  std::array<std::uint16_t, Wav49BlockSize> Base{};
  std::array<std::array<std::uint32_t, 256>, Wav49BlockSize> Bits{};
};

constexpr TByteScatter MakeByteScatter() {
  TByteScatter scatter;
  for (std::size_t j = 0; j < Wav49BlockSize; ++j) {
    const auto first = Wav49BitMap.begin() + static_cast<std::ptrdiff_t>(8 * j);
    const std::uint16_t lowest = *std::min_element(first, first + 8);
    scatter.Base[j] = static_cast<std::uint16_t>(lowest / 8);
    std::array<std::uint32_t, 8> single{};
    for (std::size_t b = 0; b < 8; ++b) {
      single[b] = std::uint32_t{1} << (Wav49BitMap[8 * j + b] - 8 * scatter.Base[j]);
    }
    auto& bits = scatter.Bits[j];
    for (unsigned v = 1; v < 256; ++v) {
      bits[v] = bits[v & (v - 1)] | single[static_cast<std::size_t>(std::countr_zero(v))];
    }
  }
  return scatter;
}

constexpr bool FitsThreeBytes() {
  for (std::size_t j = 0; j < Wav49BlockSize; ++j) {
    const auto first = Wav49BitMap.begin() + static_cast<std::ptrdiff_t>(8 * j);
    const auto [low, high] = std::minmax_element(first, first + 8);
    if (*high / 8 - *low / 8 > 2) return false;
  }
  return true;
}
static_assert(FitsThreeBytes(), "an input byte's bits must land within three output bytes");

constexpr TByteScatter Scatter = MakeByteScatter();

constexpr std::size_t WordCount = (Wav49PairSize + 7) / 8;
using TWords = std::array<std::uint64_t, WordCount>;

// One input byte, unrolled so that every index and shift is a constant and the words stay in
// registers.
template <std::size_t J>
inline void ScatterByte(const std::uint8_t* block, TWords& words) {
  constexpr std::size_t base = Scatter.Base[J];
  constexpr std::size_t word = base / 8;
  constexpr unsigned shift = 8 * (base % 8);
  const std::uint64_t bits = Scatter.Bits[J][block[J]];
  words[word] |= bits << shift;
  if constexpr (shift > 40) words[word + 1] |= bits >> (64 - shift);
}

template <std::size_t... J>
inline void ScatterBlock(const std::uint8_t* block, TWords& words, std::index_sequence<J...>) {
  (ScatterByte<J>(block, words), ...);
}

}  // namespace

void RepackWav49Block(const std::uint8_t* block, std::uint8_t* frames) {
  // Both signature nibbles: byte 0 and byte 33.
  TWords words{0xD0, 0, 0, 0, std::uint64_t{0xD0} << 8};
  ScatterBlock(block, words, std::make_index_sequence<Wav49BlockSize>{});
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(frames, words.data(), Wav49PairSize);
  } else {
    for (std::size_t k = 0; k < Wav49PairSize; ++k) {
      frames[k] = static_cast<std::uint8_t>(words[k / 8] >> (8 * (k % 8)));
    }
  }
}

}  // namespace zqv
