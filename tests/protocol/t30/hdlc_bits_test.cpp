#include "zqv/protocol/t30/hdlc_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zqv::t30 {
namespace {

std::vector<THdlcFrame> Read(const std::string& bits, std::size_t piece) {
  THdlcReader reader;
  for (std::size_t at = 0; at < bits.size(); at += piece) reader.Feed(bits.substr(at, piece));
  return reader.Take();
}

TEST(T30Hdlc, FramesComeBackWhateverTheirBitsAndHowTheyArrive) {
  // Runs of ones that need zeros put in, octets that look like flags, a frame of every octet.
  std::vector<std::uint8_t> every(256);
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::uint8_t>(i);
  const std::vector<TFrame> frames{
      {fcf::FCD, {0, 0xFF, 0xFF, 0x7E, 0x7E, 0x3F, 0xFC}, false},
      {fcf::FCD, every, false},
      {fcf::RCP, {}, true},
  };
  const std::string bits = HdlcBits(frames, 4);
  // Fed a bit at a time, in odd pieces, and whole.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, bits.size()}) {
    SCOPED_TRACE(piece);
    const auto found = Read(bits, piece);
    ASSERT_EQ(found.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_TRUE(found[i].Good);
      EXPECT_EQ(found[i].Octets, EncodeFrame(frames[i]));
    }
  }
}

TEST(T30Hdlc, ASpoiltBitFailsTheCheckAndAnAbortDropsTheFrame) {
  const std::vector<TFrame> frames{{fcf::FCD, std::vector<std::uint8_t>(40, 0x55), false},
                                   {fcf::FCD, std::vector<std::uint8_t>(40, 0x33), false}};
  std::string bits = HdlcBits(frames, 2);
  std::string spoilt = bits;
  spoilt[10] = static_cast<char>(spoilt[10] ^ 0x08);  // inside the first frame
  const auto found = Read(spoilt, spoilt.size());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_FALSE(found[0].Good);
  EXPECT_TRUE(found[1].Good);
  // Ones where the first frame is: an abort, and nothing is found until the next flag.
  std::string aborted = bits;
  aborted[8] = aborted[9] = static_cast<char>(0xFF);
  const auto after = Read(aborted, 3);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].Octets, EncodeFrame(frames[1]));
  // Idle ones or zeros alone hold no frame.
  EXPECT_TRUE(Read(std::string(64, '\xFF') + std::string(64, '\0'), 5).empty());
}

}  // namespace
}  // namespace zqv::t30
