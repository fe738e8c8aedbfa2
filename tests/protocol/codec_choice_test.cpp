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
      {"8-BIT LINEAR", 0, VoiceCodecKind::Linear8Signed},  // unnamed sign: two's complement
      {"8-BIT LINEAR SIGNED", 0, VoiceCodecKind::Linear8Signed},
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

TEST(CodecChoice, TakesTheBestCodecListedAtTheLineRate) {
  struct Case {
    const char* modem;
    std::string listing;
    std::optional<std::int32_t> number;
    VoiceCodecKind kind;
  };
  const std::vector<Case> cases = {
      {"Conexant style",
       "1,\"UNSIGNED PCM\",8,0,(7200,8000,11025),(0),(0)\r\n"
       "129,\"IMA ADPCM\",4,0,(7200,8000),(0),(0)\r\n"
       "130,\"UNSIGNED PCM\",8,0,(7200,8000,11025),(0),(0)\r\n"
       "140,\"2 Bit ADPCM\",2,0,(7200,8000,11025),(0),(0)\r\n"
       "141,\"4 Bit ADPCM\",4,0,(7200,8000,11025),(0),(0)\r\nOK\r\n",
       129, VoiceCodecKind::ImaAdpcm},
      {"IMA only at other rates",
       "129,\"IMA ADPCM\",4,0,(7200,11025),(0),(0)\r\n"
       "1,\"UNSIGNED PCM\",8,0,(8000),(0),(0)\r\n",
       1, VoiceCodecKind::Linear8Unsigned},
      {"USR style",
       "128,\"8-BIT LINEAR\",(7200,8000,11025)\r\n"
       "129,\"16-BIT LINEAR\",(7200,8000,11025)\r\n",
       129, VoiceCodecKind::Linear16},
      {"G.711 after linear in the listing",
       "0,\"SIGNED PCM\",8,0,(8000),(0),(0)\r\n"
       "5,\"G711A\",8,0,8000,0,0\r\n4,\"G711U\",8,0,8000,0,0\r\n",
       4, VoiceCodecKind::MuLaw},
      {"GSM ahead of everything",
       "4,\"G711U\",8,0,8000,0,0\r\n129,\"IMA ADPCM\",4,0,8000,0,0\r\n"
       "9,\"GSM\",8,0,(8000),(0),(0)\r\n",
       9, VoiceCodecKind::Gsm},
      {"first 8-bit coding listed wins",
       "0,\"SIGNED PCM\",8,0,(8000),(0),(0)\r\n"
       "1,\"UNSIGNED PCM\",8,0,(8000),(0),(0)\r\n",
       0, VoiceCodecKind::Linear8Signed},
      {"nothing usable",
       "140,\"2 Bit ADPCM\",2,0,(8000),(0),(0)\r\n"
       "1,\"UNSIGNED PCM\",8,0,(11025),(0),(0)\r\nOK\r\n",
       std::nullopt, VoiceCodecKind::Gsm},
      {"no listing", "ERROR\r\n", std::nullopt, VoiceCodecKind::Gsm},
  };
  for (const Case& c : cases) {
    const auto choice = ChooseCodec(ParseVsmListing(c.listing));
    ASSERT_EQ(choice.has_value(), c.number.has_value()) << c.modem;
    if (!choice) continue;
    EXPECT_EQ(choice->number, *c.number) << c.modem;
    EXPECT_EQ(choice->kind, c.kind) << c.modem;
    EXPECT_EQ(choice->displayName, VoiceCodecName(c.kind)) << c.modem;
  }
}

TEST(CodecChoice, PrefersEachCodecToAllAfterIt) {
  // Listed worst first; taking away the best each time walks down the order.
  std::vector<VsmEntry> entries = {Entry(10, "UNSIGNED PCM", 8), Entry(11, "SIGNED PCM", 16),
                                   Entry(12, "G711A", 8),        Entry(13, "G711U", 8),
                                   Entry(14, "IMA ADPCM", 4),    Entry(15, "GSM", 8)};
  for (std::int32_t expected = 15; expected >= 10; --expected) {
    const auto choice = ChooseCodec(entries);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->number, expected);
    entries.pop_back();
  }
  EXPECT_FALSE(ChooseCodec(entries).has_value());
}

TEST(CodecChoice, SelectCommandNamesTheNumberAndTheRate) {
  EXPECT_EQ(CodecSelectCommand({129, VoiceCodecKind::ImaAdpcm, "IMA ADPCM"}), "AT+VSM=129,8000");
  EXPECT_EQ(CodecSelectCommand({0, VoiceCodecKind::Linear8Signed, ""}), "AT+VSM=0,8000");
}

}  // namespace
}  // namespace zqv
