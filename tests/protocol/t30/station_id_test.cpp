#include "zqv/protocol/t30/station_id.h"

#include <gtest/gtest.h>

#include <string>

namespace zqv::t30 {
namespace {

TEST(T30StationId, SendsTheLastCharacterFirstAndPadsWithSpaces) {
  const auto field = EncodeStationId("+49 30 1234");
  EXPECT_EQ(std::string(field.begin(), field.end()), "4321 03 94+         ");
  EXPECT_EQ(DecodeStationId(field), "+49 30 1234");
}

TEST(T30StationId, KeepsTwentyCharactersAndReadsShortOrPaddedFields) {
  const auto field = EncodeStationId("123456789012345678901234");
  EXPECT_EQ(field.size(), StationIdLength);
  EXPECT_EQ(DecodeStationId(field), "12345678901234567890");
  const std::string shortField = "321";
  EXPECT_EQ(DecodeStationId(std::vector<std::uint8_t>(shortField.begin(), shortField.end())),
            "123");
  EXPECT_EQ(DecodeStationId(EncodeStationId("")), "");
  const std::string padded = "  5 4  ";
  EXPECT_EQ(DecodeStationId(std::vector<std::uint8_t>(padded.begin(), padded.end())), "4 5");
}

}  // namespace
}  // namespace zqv::t30
