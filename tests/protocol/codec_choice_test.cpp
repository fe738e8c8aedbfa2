#include "zqv/protocol/codec_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zqv {
namespace {

VsmEntry Entry(std::int32_t number, std::string name, std::int32_t bits) {
  return VsmEntry{number, std::move(name), bits, {{8000, 8000}}};
}

TEST(CodecKind, FollowsTheNameAndTheBitsNotTheNumber) {
  struct Case {
    std::string name;
    std::int32_t bits;
    std::optional<VoiceCodecKind> kind;
  };
  const std::vector<Case> cases = {
      {"GSM", 8, VoiceCodecKind::Gsm},
      {"GSM 6.10", 0, VoiceCodecKind::Gsm},
      {"IMA ADPCM", 4, VoiceCodecKind::ImaAdpcm},
      {"ima-adpcm", 0, VoiceCodecKind::ImaAdpcm},
      {"IMA ADPCM", 3, std::nullopt},
      {"4 Bit ADPCM", 4, std::nullopt},  // a maker's own ADPCM
      {"ADPCM", 4, std::nullopt},        // USR's: not said to be IMA
      {"2 Bit ADPCM", 2, std::nullopt},
      {"G711U", 8, VoiceCodecKind::MuLaw},
      {"G.711 u-Law", 8, VoiceCodecKind::MuLaw},
      {"MU-LAW", 0, VoiceCodecKind::MuLaw},
      {"G711A", 8, VoiceCodecKind::ALaw},
      {"G.711 A-LAW", 8, VoiceCodecKind::ALaw},
      {"A-LAW", 0, VoiceCodecKind::ALaw},
      {"G711A", 16, std::nullopt},
      {"SIGNED PCM", 16, VoiceCodecKind::Linear16},
      {"16-BIT LINEAR", 0, VoiceCodecKind::Linear16},
      {"UNSIGNED PCM", 16, std::nullopt},
      {"SIGNED PCM", 8, VoiceCodecKind::Linear8Signed},
      {"UNSIGNED PCM", 8, VoiceCodecKind::Linear8Unsigned},
      {"8-BIT LINEAR", 0, VoiceCodecKind::Linear8Unsigned},  // unnamed sign: offset binary
      {"8-BIT LINEAR", 8, VoiceCodecKind::Linear8Unsigned},
      {"8-BIT LINEAR SIGNED", 0, VoiceCodecKind::Linear8Signed},
      {"LINEAR", 16, VoiceCodecKind::Linear16},
      {"PCM", 0, std::nullopt},  // no width
      {"CELP", 1, std::nullopt},
      {"ADPCM", 2, std::nullopt},
  };
  for (const Case& c : cases) {
    for (const std::int32_t number : {0, 1, 4, 129, 132}) {
      EXPECT_EQ(CodecKindOf(Entry(number, c.name, c.bits)), c.kind)
          << '"' << c.name << "\" " << c.bits << " bits as " << number;
    }
  }
}

TEST(CodecKind, OnlyAnUnnamed8BitSignIsUnnamed) {
  EXPECT_TRUE(SignUnnamed(Entry(128, "8-BIT LINEAR", 8)));
  EXPECT_FALSE(SignUnnamed(Entry(1, "UNSIGNED PCM", 8)));
  EXPECT_FALSE(SignUnnamed(Entry(0, "SIGNED PCM", 8)));
  EXPECT_FALSE(SignUnnamed(Entry(133, "LINEAR", 16)));
}

// The 56K listing of USR's command reference, and the Conexant one of the same years.
constexpr const char* kUsrListing =
    "+VSM: 1,\"UNSIGNED PCM\",8,0,(7200,8000),(0),(0)\r\n"
    "+VSM: 128,\"8-BIT LINEAR\",8,0,(7200,8000),(0),(0)\r\n"
    "+VSM: 129,\"ADPCM\",4,0,(7200,8000),(0),(0)\r\n"
    "+VSM: 130,\"UNSIGNED PCM\",8,0,(7200,8000),(0),(0)\r\n"
    "+VSM: 131,\"ULAW\",8,0,(7200,8000),(0),(0)\r\n"
    "+VSM: 132,\"ALAW\",8,0,(7200,8000),(0),(0)\r\n"
    "+VSM: 133,\"LINEAR\",16,0,(7200,8000),(0),(0)\r\nOK\r\n";
constexpr const char* kConexantListing =
    "1,\"UNSIGNED PCM\",8,0,(7200,8000,11025),(0),(0)\r\n"
    "129,\"IMA ADPCM\",4,0,(7200,8000),(0),(0)\r\n"
    "130,\"UNSIGNED PCM\",8,0,(7200,8000,11025),(0),(0)\r\n"
    "140,\"2 Bit ADPCM\",2,0,(7200,8000,11025),(0),(0)\r\n"
    "141,\"4 Bit ADPCM\",4,0,(7200,8000,11025),(0),(0)\r\nOK\r\n";

std::uint32_t PortOf(const std::string& settings) {
  return PortBytesPerSecond(ParseCommSettings(settings, {}).value());
}

TEST(CodecChoice, TakesTheBestThePortCarries) {
  struct Case {
    const char* modem;
    std::string listing;
    std::string settings;
    std::optional<std::int32_t> number;
    VoiceCodecKind kind;
  };
  const std::string all =
      "1,\"UNSIGNED PCM\",8,0,(8000),(0),(0)\r\n130,\"ULAW\",8,0,(8000),(0),(0)\r\n"
      "131,\"ALAW\",8,0,(8000),(0),(0)\r\n132,\"IMA ADPCM\",4,0,(8000),(0),(0)\r\n"
      "133,\"LINEAR\",16,0,(8000),(0),(0)\r\n";
  const std::vector<Case> cases = {
      // 16-bit needs 16000 bytes a second, 8-bit codings 8000 and IMA 4000, each an eighth
      // more for DLEs, within 80 % of the port.
      {"all, 230400 baud", all, "230400,n,8,1", 133, VoiceCodecKind::Linear16},
      {"all, 115200 baud", all, "115200,n,8,1", 130, VoiceCodecKind::MuLaw},
      {"all, 115200 with parity and two stops", all, "115200,e,8,2", 132, VoiceCodecKind::ImaAdpcm},
      {"all, 57600 baud", all, "57600,n,8,1", 132, VoiceCodecKind::ImaAdpcm},
      {"all, 38400 baud: none fits, fewest bytes", all, "38400,n,8,1", 132,
       VoiceCodecKind::ImaAdpcm},
      {"GSM at any rate", all + "134,\"GSM 06.10\",2,0,(8000),(0),(0)\r\n", "9600", 134,
       VoiceCodecKind::Gsm},
      {"USR at 115200", kUsrListing, "115200", 131, VoiceCodecKind::MuLaw},
      {"USR at 230400", kUsrListing, "230400", 133, VoiceCodecKind::Linear16},
      {"USR at 38400: its bare ADPCM is not IMA", kUsrListing, "38400", 131, VoiceCodecKind::MuLaw},
      {"Conexant at 115200", kConexantListing, "115200", 129, VoiceCodecKind::ImaAdpcm},
      {"IMA only at other rates",
       "129,\"IMA ADPCM\",4,0,(7200,11025),(0),(0)\r\n"
       "1,\"UNSIGNED PCM\",8,0,(8000),(0),(0)\r\n",
       "115200", 1, VoiceCodecKind::Linear8Unsigned},
      {"first 8-bit coding listed wins",
       "0,\"SIGNED PCM\",8,0,(8000),(0),(0)\r\n"
       "1,\"UNSIGNED PCM\",8,0,(8000),(0),(0)\r\n",
       "115200", 0, VoiceCodecKind::Linear8Signed},
      {"nothing usable",
       "140,\"2 Bit ADPCM\",2,0,(8000),(0),(0)\r\n"
       "1,\"UNSIGNED PCM\",8,0,(11025),(0),(0)\r\nOK\r\n",
       "115200", std::nullopt, VoiceCodecKind::Gsm},
      {"no listing", "ERROR\r\n", "115200", std::nullopt, VoiceCodecKind::Gsm},
  };
  for (const Case& c : cases) {
    const auto choice = ChooseCodec(ParseVsmListing(c.listing), {std::nullopt, PortOf(c.settings)});
    ASSERT_EQ(choice.has_value(), c.number.has_value()) << c.modem;
    if (!choice) continue;
    EXPECT_EQ(choice->number, *c.number) << c.modem;
    EXPECT_EQ(choice->kind, c.kind) << c.modem;
    EXPECT_EQ(choice->displayName, VoiceCodecName(c.kind)) << c.modem;
  }
}

TEST(CodecChoice, APortCarriesACodecUpTo80PercentWithTheDleMargin) {
  EXPECT_EQ(PortOf("38400,n,8,1"), 3840u);
  EXPECT_EQ(PortOf("115200,e,7,2"), 10472u);  // 11 bits a byte
  // mu-law: 8000 * 9/8 = 9000 bytes a second, 80 % of 11250.
  EXPECT_TRUE(PortCarries(VoiceCodecKind::MuLaw, 11250));
  EXPECT_FALSE(PortCarries(VoiceCodecKind::MuLaw, 11249));
  EXPECT_FALSE(PortCarries(VoiceCodecKind::Gsm, 0));
}

TEST(CodecChoice, WithoutAPortRatePrefersEachCodecToAllAfterIt) {
  // Listed worst first; taking away the best each time walks down the order.
  std::vector<VsmEntry> entries = {Entry(10, "UNSIGNED PCM", 8), Entry(11, "IMA ADPCM", 4),
                                   Entry(12, "G711A", 8),        Entry(13, "G711U", 8),
                                   Entry(14, "SIGNED PCM", 16),  Entry(15, "GSM", 8)};
  for (std::int32_t expected = 15; expected >= 10; --expected) {
    const auto choice = ChooseCodec(entries);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->number, expected);
    entries.pop_back();
  }
  EXPECT_FALSE(ChooseCodec(entries).has_value());
}

TEST(CodecChoice, ACodecAskedForIsTheOnlyOneTaken) {
  struct Case {
    VoiceCodecKind asked;
    std::optional<std::int32_t> number;
    VoiceCodecKind kind;
  };
  const std::vector<Case> cases = {
      {VoiceCodecKind::Linear16, 133, VoiceCodecKind::Linear16},  // more than 38400 carries
      {VoiceCodecKind::ALaw, 132, VoiceCodecKind::ALaw},
      {VoiceCodecKind::Linear8Unsigned, 1, VoiceCodecKind::Linear8Unsigned},
      // The unnamed 8-BIT LINEAR, taken as the host says it is signed.
      {VoiceCodecKind::Linear8Signed, 128, VoiceCodecKind::Linear8Signed},
      {VoiceCodecKind::ImaAdpcm, std::nullopt, VoiceCodecKind::Gsm},  // bare ADPCM only
      {VoiceCodecKind::Gsm, std::nullopt, VoiceCodecKind::Gsm},
  };
  for (const Case& c : cases) {
    const auto choice = ChooseCodec(ParseVsmListing(kUsrListing), {c.asked, PortOf("38400")});
    ASSERT_EQ(choice.has_value(), c.number.has_value()) << VoiceCodecKey(c.asked);
    if (!choice) continue;
    EXPECT_EQ(choice->number, *c.number) << VoiceCodecKey(c.asked);
    EXPECT_EQ(choice->kind, c.kind) << VoiceCodecKey(c.asked);
  }
  // Signed asked for, and only unsigned named: none.
  EXPECT_FALSE(ChooseCodec(ParseVsmListing("1,\"UNSIGNED PCM\",8,0,(8000),(0),(0)\r\n"),
                           {VoiceCodecKind::Linear8Signed, 0})
                   .has_value());
}

TEST(CodecKind, KeysNameEachCodingBothWays) {
  for (const auto kind :
       {VoiceCodecKind::Gsm, VoiceCodecKind::ImaAdpcm, VoiceCodecKind::MuLaw, VoiceCodecKind::ALaw,
        VoiceCodecKind::Linear16, VoiceCodecKind::Linear8Signed, VoiceCodecKind::Linear8Unsigned}) {
    EXPECT_EQ(VoiceCodecFromKey(VoiceCodecKey(kind)), kind) << VoiceCodecKey(kind);
  }
  EXPECT_FALSE(VoiceCodecFromKey("GSM").has_value());
  EXPECT_FALSE(VoiceCodecFromKey("").has_value());
}

TEST(CodecChoice, SelectCommandNamesTheNumberAndTheRate) {
  EXPECT_EQ(CodecSelectCommand({129, VoiceCodecKind::ImaAdpcm, "IMA ADPCM"}), "AT+VSM=129,8000");
  EXPECT_EQ(CodecSelectCommand({0, VoiceCodecKind::Linear8Signed, ""}), "AT+VSM=0,8000");
}

}  // namespace
}  // namespace zqv
