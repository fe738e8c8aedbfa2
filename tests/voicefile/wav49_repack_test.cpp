#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <random>

#include "voice_bytes.h"
#include "zqv/voicefile/wav49_bit_map.h"
#include "zqv/voicefile/wav49_block.h"

namespace zqv::test {
namespace {

TEST(Wav49BitMap, MatchesTheSampleRows) {
  const struct {
    std::size_t Input;
    std::size_t Byte;
    std::size_t Bit;
  } rows[] = {{0, 1, 6},  {1, 1, 7},    {2, 0, 0},    {5, 0, 3},    {6, 1, 0},   {12, 2, 3},
              {36, 5, 1}, {259, 32, 2}, {260, 34, 6}, {262, 33, 0}, {519, 65, 2}};
  for (const auto& row : rows) {
    EXPECT_EQ(Wav49BitMap[row.Input], 8 * row.Byte + row.Bit) << "input bit " << row.Input;
  }
}

TEST(Wav49BitMap, FillsEveryOutputBitButTheSignatures) {
  std::bitset<8 * Wav49PairSize> used;
  for (const std::uint16_t bit : Wav49BitMap) {
    ASSERT_LT(bit, used.size());
    EXPECT_FALSE(used[bit]) << "output bit " << bit << " named twice";
    used[bit] = true;
  }
  for (const std::size_t byte : {std::size_t{0}, GsmFrameSize}) {
    for (std::size_t bit = 4; bit < 8; ++bit) EXPECT_FALSE(used[8 * byte + bit]);
  }
  EXPECT_EQ(used.count(), Wav49BlockBits);
}

// The table-driven repack against the per-bit reference.
void ExpectSameRepack(const std::array<std::uint8_t, Wav49BlockSize>& block, const char* what) {
  std::array<std::uint8_t, Wav49PairSize> fast{};
  std::array<std::uint8_t, Wav49PairSize> bitwise{};
  fast.fill(0x5A);  // every byte must be written
  RepackWav49Block(block.data(), fast.data());
  RepackWav49BlockBitwise(block.data(), bitwise.data());
  ASSERT_EQ(fast, bitwise) << what;
}

TEST(RepackWav49Block, EqualsThePerBitLoop) {
  std::array<std::uint8_t, Wav49BlockSize> block{};
  ExpectSameRepack(block, "all zero");
  block.fill(0xFF);
  ExpectSameRepack(block, "all one");
  for (std::size_t bit = 0; bit < Wav49BlockBits; ++bit) {
    block.fill(0);
    block[bit / 8] = static_cast<std::uint8_t>(1u << (bit % 8));
    ExpectSameRepack(block, ("single bit " + std::to_string(bit)).c_str());
  }
  std::mt19937 random(49);
  for (int n = 0; n < 4000; ++n) {
    for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
    ExpectSameRepack(block, ("random block " + std::to_string(n)).c_str());
  }
}

}  // namespace
}  // namespace zqv::test
