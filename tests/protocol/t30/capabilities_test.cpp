#include "zqv/protocol/t30/capabilities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zqv::t30 {
namespace {

using TOctets = std::vector<std::uint8_t>;

const std::vector<TRate> AllRates{TRate::V17_14400,  TRate::V17_12000, TRate::V17_9600,
                                  TRate::V29_9600,   TRate::V17_7200,  TRate::V29_7200,
                                  TRate::V27ter4800, TRate::V27ter2400};

// The DIS of a V.17 receiver with fine resolution and MR, A4 wide, any length, no scan time: the
// field such machines send ("00 EE F8").
TEST(T30Capabilities, EncodesTheCommonDisBitForBit) {
  TCapabilities caps;
  caps.Rates = AllRates;
  caps.Fine = true;
  caps.TwoDimensional = true;
  caps.Length = TLength::Unlimited;
  caps.ScanTime = {0, 0};
  EXPECT_EQ(EncodeCapabilities(caps), (TOctets{0x00, 0xEE, 0xF8, 0x00}));
  caps.Ecm = true;
  EXPECT_EQ(EncodeCapabilities(caps), (TOctets{0x00, 0xEE, 0xF8, 0x04}));
}

TEST(T30Capabilities, DecodesAFieldWithMoreOctetsThanItReads) {
  // V.17, fine, MR, 303 mm wide, any length, 0 ms, ECM, T.6 and a further extension.
  const TCapabilities caps = DecodeCapabilities(TOctets{0x20, 0xEE, 0xFA, 0xC4, 0x80, 0x1F});
  EXPECT_EQ(caps.Rates, AllRates);
  EXPECT_TRUE(caps.CanReceive);
  EXPECT_TRUE(caps.Fine);
  EXPECT_TRUE(caps.TwoDimensional);
  EXPECT_EQ(caps.Width, TWidth::A3);
  EXPECT_EQ(caps.Length, TLength::Unlimited);
  EXPECT_EQ(caps.ScanTime, (TScanTime{0, 0}));
  EXPECT_TRUE(caps.Ecm);
}

TEST(T30Capabilities, ReadsEachModulationSetAndTheScanTimes) {
  struct TCase {
    std::uint8_t Second;  // bits 9-16
    std::uint8_t Third;   // bits 17-24
    std::vector<TRate> Rates;
    TScanTime Scan;
    TWidth Width;
    TLength Length;
  };
  const TCase cases[] = {
      {0x02, 0x00, {TRate::V27ter2400}, {20, 20}, TWidth::A4, TLength::A4},
      {0x0A, 0x40, {TRate::V27ter4800, TRate::V27ter2400}, {40, 40}, TWidth::A4, TLength::A4},
      {0x06,
       0x10,
       {TRate::V29_9600, TRate::V29_7200, TRate::V27ter2400},
       {5, 5},
       TWidth::A4,
       TLength::A4},
      {0x0E,
       0x60,
       {TRate::V29_9600, TRate::V29_7200, TRate::V27ter4800, TRate::V27ter2400},
       {10, 5},
       TWidth::B4,
       TLength::B4},
      {0x2E, 0x30, AllRates, {20, 10}, TWidth::A4, TLength::A4},
      {0x2E, 0x50, AllRates, {40, 20}, TWidth::A4, TLength::A4},
      {0x2E, 0x20, AllRates, {10, 10}, TWidth::A4, TLength::A4},
  };
  for (const TCase& c : cases) {
    // Width and length codes ride along in the lowest bits of the third octet in some rows.
    const std::uint8_t third =
        c.Width == TWidth::B4 ? static_cast<std::uint8_t>(c.Third | 0x01 | 0x04) : c.Third;
    const TCapabilities caps = DecodeCapabilities(TOctets{0x00, c.Second, third});
    EXPECT_EQ(caps.Rates, c.Rates) << int{c.Second};
    EXPECT_EQ(caps.ScanTime, c.Scan) << int{c.Third};
    EXPECT_EQ(caps.Width, c.Width);
    EXPECT_EQ(caps.Length, c.Length);
    // What is read writes back the same.
    EXPECT_EQ(DecodeCapabilities(EncodeCapabilities(caps)), caps);
  }
}

TEST(T30Capabilities, AShortFieldReadsAsTheLeastAStationCanDo) {
  const TCapabilities caps = DecodeCapabilities(TOctets{0x00});
  EXPECT_EQ(caps.Rates, std::vector<TRate>{TRate::V27ter2400});
  EXPECT_FALSE(caps.CanReceive);
  EXPECT_FALSE(caps.Ecm);
}

TEST(T30Settings, EncodesEachRateCode) {
  const std::pair<TRate, std::uint8_t> cases[] = {
      {TRate::V27ter2400, 0x02}, {TRate::V27ter4800, 0x0A}, {TRate::V29_9600, 0x06},
      {TRate::V29_7200, 0x0E},   {TRate::V17_14400, 0x22},  {TRate::V17_12000, 0x2A},
      {TRate::V17_9600, 0x26},   {TRate::V17_7200, 0x2E},
  };
  for (const auto& [rate, second] : cases) {
    TSettings settings;
    settings.Rate = rate;
    const TOctets field = EncodeSettings(settings);
    ASSERT_GE(field.size(), 3u);
    EXPECT_EQ(field[1], second) << BitRate(rate);
    EXPECT_EQ(DecodeSettings(field), settings);
  }
}

TEST(T30Settings, EncodesResolutionCodingSizesScanTimeAndEcm) {
  TSettings settings;
  settings.Rate = TRate::V17_14400;
  settings.Fine = true;
  settings.TwoDimensional = true;
  settings.Length = TLength::B4;
  settings.Width = TWidth::B4;
  settings.ScanTimeMs = 0;
  settings.Ecm = true;
  settings.Frames64 = true;
  EXPECT_EQ(EncodeSettings(settings), (TOctets{0x00, 0xE2, 0xF5, 0x0C}));
  EXPECT_EQ(DecodeSettings(EncodeSettings(settings)), settings);
  for (const std::int32_t ms : {0, 5, 10, 20, 40}) {
    settings.ScanTimeMs = ms;
    EXPECT_EQ(DecodeSettings(EncodeSettings(settings)).ScanTimeMs, ms);
  }
}

TEST(T30Settings, ReservedCodesReadAsTheSlowestChoice) {
  // Rate 0010 (once V.33) and scan time 011 (two times, meaningless in a DCS).
  const TSettings settings = DecodeSettings(TOctets{0x00, 0x12, 0x60});
  EXPECT_EQ(settings.Rate, TRate::V27ter2400);
  EXPECT_EQ(settings.ScanTimeMs, 20);
}

}  // namespace
}  // namespace zqv::t30
