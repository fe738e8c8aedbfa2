#include "zqv/protocol/t30/frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zqv::t30 {
namespace {

using TOctets = std::vector<std::uint8_t>;

TEST(T30Frame, EncodesAddressControlFcfAndField) {
  EXPECT_EQ(EncodeFrame({fcf::DCS | fcf::XBit, {0x00, 0x42}, true}),
            (TOctets{0xFF, 0x13, 0x83, 0x00, 0x42}));
  EXPECT_EQ(EncodeFrame({fcf::TSI | fcf::XBit, {'1'}, false}), (TOctets{0xFF, 0x03, 0x43, '1'}));
}

TEST(T30Frame, ParsesWithOrWithoutTheModemsFrameCheck) {
  const TOctets frame{0xFF, 0x13, 0x80, 0x00, 0xEE, 0xF8};
  TOctets checked = frame;
  const std::uint16_t check = FrameCheck(frame);
  checked.push_back(static_cast<std::uint8_t>(check & 0xFF));
  checked.push_back(static_cast<std::uint8_t>(check >> 8));
  for (const TOctets& octets : {frame, checked}) {
    const auto parsed = ParseFrame(octets);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, (TFrame{fcf::DIS, {0x00, 0xEE, 0xF8}, true}));
  }
  // A frame check over "123456789" is the HDLC check's published value.
  const TOctets digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(FrameCheck(digits), 0x906E);
}

TEST(T30Frame, RefusesWrongAddressOrControlOrAMissingFcf) {
  for (const TOctets& octets :
       {TOctets{0xFE, 0x13, 0x80}, TOctets{0xFF, 0x01, 0x80}, TOctets{0xFF, 0x13}, TOctets{}})
    EXPECT_FALSE(ParseFrame(octets));
}

TEST(T30Frame, KindDropsTheXBitButKeepsDisApartFromDtc) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {
      {0x83, fcf::DCS}, {0x82, fcf::DCS}, {0xFB, fcf::DCN}, {0x8D, fcf::MCF},
      {0x80, fcf::DIS}, {0x81, fcf::DTC}, {0x40, fcf::CSI}, {0x41, fcf::CIG},
  };
  for (const auto& [octet, kind] : cases)
    EXPECT_EQ((TFrame{octet, {}, true}.Kind()), kind) << int{octet};
}

}  // namespace
}  // namespace zqv::t30
