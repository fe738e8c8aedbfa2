#include "zqv/protocol/vsm_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zqv {
namespace {

struct Line {
  std::int32_t number;
  std::string name;
  std::int32_t bits;
  std::vector<std::int32_t> rates;  // low, high pairs
};

std::vector<Line> Lines(const std::vector<VsmEntry>& entries) {
  std::vector<Line> lines;
  for (const VsmEntry& e : entries) {
    Line line{e.number, e.name, e.bitsPerSample, {}};
    for (const VsmRate& r : e.rates) {
      line.rates.push_back(r.low);
      line.rates.push_back(r.high);
    }
    lines.push_back(line);
  }
  return lines;
}

bool operator==(const Line& a, const Line& b) {
  return a.number == b.number && a.name == b.name && a.bits == b.bits && a.rates == b.rates;
}

void PrintTo(const Line& l, std::ostream* os) {
  *os << l.number << ",\"" << l.name << "\"," << l.bits << ",(";
  for (const auto r : l.rates) *os << r << ' ';
  *os << ')';
}

struct ListingCase {
  const char* what;
  std::string text;
  std::vector<Line> lines;
};

TEST(VsmListing, ReadsTheFormsModemsAnswerWith) {
  const std::vector<ListingCase> cases = {
      {"seven fields with echo, blank lines and OK",
       "AT+VSM=?\r\r\n1,\"UNSIGNED PCM\",8,0,(7200,8000,11025),(0),(0)\r\n"
       "129,\"IMA ADPCM\",4,0,(7200,8000),(0),(0)\r\n\r\nOK\r\n",
       {{1, "UNSIGNED PCM", 8, {7200, 7200, 8000, 8000, 11025, 11025}},
        {129, "IMA ADPCM", 4, {7200, 7200, 8000, 8000}}}},
      {"name and rates only",
       "\r\n128,\"8-BIT LINEAR\",(7200,8000,11025)\r\n",
       {{128, "8-BIT LINEAR", 0, {7200, 7200, 8000, 8000, 11025, 11025}}}},
      {"bare numbers without parentheses",
       "4,\"G711U\",8,0,8000,0,0\n5,\"G711A\",8,0,8000,0,0",
       {{4, "G711U", 8, {8000, 8000}}, {5, "G711A", 8, {8000, 8000}}}},
      {"a range of rates and a prefix",
       "+VSM: 0,\"SIGNED PCM\",8,0,(7200-11025),(0),(0)\r\n",
       {{0, "SIGNED PCM", 8, {7200, 11025}}}},
      {"semicolons and an unquoted name",
       "2;ADPCM;2;0;(9600)\r\n",
       {{2, "ADPCM", 2, {9600, 9600}}}},
      {"a comma inside the quoted name",
       "7,\"PCM, 16 BIT\",16,0,(8000),(0),(0)\r\n",
       {{7, "PCM, 16 BIT", 16, {8000, 8000}}}},
      {"trailing field quirk of a real manual",
       "130,\"UNSIGNED PCM\",8,0,8000,0,00\r\n",
       {{130, "UNSIGNED PCM", 8, {8000, 8000}}}},
  };
  for (const ListingCase& c : cases) {
    EXPECT_EQ(Lines(ParseVsmListing(c.text)), c.lines) << c.what;
  }
}

TEST(VsmListing, LeavesOutWhatIsNoCodecLine) {
  for (const std::string text : {
           "",
           "OK\r\n",
           "ERROR\r\n",
           "\r\n\r\n",
           "1\r\n",
           "1,\"\",8,0,(8000)\r\n",
           "x1,\"PCM\",8,0,(8000)\r\n",
           "-1,\"PCM\",8,0,(8000)\r\n",
           "99999999999,\"PCM\",8,0,(8000)\r\n",
           "1,\"UNSIGNED PCM\r\n",
       }) {
    EXPECT_TRUE(ParseVsmListing(text).empty()) << text;
  }
}

TEST(VsmListing, KeepsTheLineWhenRatesDoNotRead) {
  const auto entries = ParseVsmListing("1,\"UNSIGNED PCM\",8,0,(fast,9000-8000,),(0),(0)\r\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].rates.empty());
  EXPECT_FALSE(entries[0].HasRate(8000));
}

TEST(VsmListing, RateRangesIncludeTheirEnds) {
  const auto entries = ParseVsmListing("1,\"PCM\",8,0,(7200-8000,11025),(0),(0)");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].HasRate(7200));
  EXPECT_TRUE(entries[0].HasRate(8000));
  EXPECT_TRUE(entries[0].HasRate(11025));
  EXPECT_FALSE(entries[0].HasRate(8001));
  EXPECT_FALSE(entries[0].HasRate(7199));
}

}  // namespace
}  // namespace zqv
