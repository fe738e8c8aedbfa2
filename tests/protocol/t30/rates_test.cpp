#include "zqv/protocol/t30/rates.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "zqv/protocol/t30/training_check.h"

namespace zqv::t30 {
namespace {

using enum TRate;

TEST(T30Rates, ReadsTheModemsListInTheFormsItComes) {
  const std::vector<TRate> all{V17_14400, V17_12000, V17_9600,   V29_9600,
                               V17_7200,  V29_7200,  V27ter4800, V27ter2400};
  const std::pair<std::string_view, std::vector<TRate>> cases[] = {
      {"AT+FTM=?\r\r\n24,48,72,73,74,96,97,98,121,122,145,146\r\n\r\nOK\r\n", all},
      {"\r\n+FRM: (24,48,72,96)\r\n\r\nOK\r\n", {V29_9600, V29_7200, V27ter4800, V27ter2400}},
      {"\r\n3,24,48,146,300\r\n\r\nOK\r\n", {V17_14400, V27ter4800, V27ter2400}},
      {"\r\n24-74\r\nOK\r\n", {V17_7200, V29_7200, V27ter4800, V27ter2400}},
      {"\r\nERROR\r\n", {}},
  };
  for (const auto& [answer, rates] : cases) EXPECT_EQ(ParseModemRates(answer), rates) << answer;
}

TEST(T30Rates, FallsBackThroughTheRatesBothSidesHave) {
  EXPECT_EQ(FallbackOrder({V27ter2400, V27ter4800, V29_7200, V29_9600, V17_14400},
                          {V17_14400, V17_12000, V17_9600, V17_7200, V29_9600, V29_7200, V27ter4800,
                           V27ter2400}),
            (std::vector<TRate>{V17_14400, V29_9600, V29_7200, V27ter4800, V27ter2400}));
  EXPECT_EQ(FallbackOrder({V17_14400}, {V27ter2400}), std::vector<TRate>{});
}

TEST(T30Rates, ModemCodesAndTrainingLength) {
  EXPECT_EQ(ModemCode(V17_14400, true), 145);
  EXPECT_EQ(ModemCode(V17_14400, false), 146);
  EXPECT_EQ(ModemCode(V29_9600, false), 96);
  EXPECT_EQ(ModemCode(V27ter2400, true), 24);
  EXPECT_EQ(TrainingOctets(V17_14400), 2700u);
  EXPECT_EQ(TrainingOctets(V27ter2400), 450u);
}

TEST(T30TrainingCheck, NeedsOneSecondOfUnbrokenZeros) {
  std::vector<std::uint8_t> octets(TrainingOctets(V29_9600), 0);
  EXPECT_TRUE(TrainingPasses(octets, V29_9600));
  // Noise where the carrier starts does not matter.
  octets[0] = 0xA5;
  octets[3] = 0xFF;
  EXPECT_TRUE(TrainingPasses(octets, V29_9600));
  // Errors spread through the check do.
  for (std::size_t i = 0; i < octets.size(); i += 600) octets[i] = 0x10;
  EXPECT_FALSE(TrainingPasses(octets, V29_9600));
  // Too short a check, and nothing at all.
  EXPECT_FALSE(TrainingPasses(std::vector<std::uint8_t>(1199, 0), V29_9600));
  EXPECT_TRUE(TrainingPasses(std::vector<std::uint8_t>(1200, 0), V29_9600));
  EXPECT_FALSE(TrainingPasses({}, V27ter2400));
}

}  // namespace
}  // namespace zqv::t30
