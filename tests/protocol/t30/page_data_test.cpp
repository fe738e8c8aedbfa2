#include "zqv/protocol/t30/page_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zqv::t30 {
namespace {

// Bits in line order, packed first bit lowest, padded with zeros to the octet.
class TBits {
 public:
  TBits& Add(const std::string& bits) {
    for (const char c : bits) {
      if (count_ % 8 == 0) out_.push_back(0);
      if (c == '1') out_.back() = static_cast<char>(out_.back() | (1 << (count_ % 8)));
      ++count_;
    }
    return *this;
  }
  std::string Octets() const { return out_; }

 private:
  std::string out_;
  std::size_t count_ = 0;
};

const std::string Eol = "000000000001";
// An all-white line of 1728 pixels: makeup code 1728, terminating code 0.
const std::string WhiteLine =
    "010011011"
    "00110101";

std::string Page(int lines, bool mr = false) {
  TBits bits;
  for (int i = 0; i < lines; ++i) bits.Add(Eol + (mr ? "1" : "") + WhiteLine);
  for (int i = 0; i < 6; ++i) bits.Add(Eol + (mr ? "1" : ""));
  return bits.Octets();
}

std::string Unpack(const std::string& octets) {
  std::string bits;
  for (const char c : octets)
    for (int b = 0; b < 8; ++b)
      bits.push_back(((static_cast<unsigned char>(c) >> b) & 1) ? '1' : '0');
  return bits;
}

TEST(T30PageData, SplitsJoinedPagesAtTheirRtc) {
  for (const bool mr : {false, true}) {
    const std::string first = Page(3, mr), second = Page(5, mr);
    EXPECT_EQ(SplitPages(first + second, mr), (std::vector<std::string>{first, second})) << mr;
    // A page without its RTC still counts; fill and an RTC with no line before it do not.
    const std::string cut = TBits().Add(Eol + WhiteLine + Eol + WhiteLine).Octets();
    EXPECT_EQ(SplitPages(first + std::string(4, '\0') + Page(0, mr) + cut, mr),
              (std::vector<std::string>{first, cut}));
  }
  EXPECT_TRUE(SplitPages(std::string(10, '\0'), false).empty());
  // The 1s of an idle line right after the RTC, in its last octet, are cut off.
  TBits idle;
  idle.Add(Eol + WhiteLine);
  for (int i = 0; i < 6; ++i) idle.Add(Eol);
  const std::string clean = idle.Octets();
  idle.Add("11");
  ASSERT_NE(idle.Octets(), clean);
  EXPECT_EQ(SplitPages(idle.Octets(), false), std::vector<std::string>{clean});
}

TEST(T30PageData, FillsShortLinesButNotTheRtc) {
  const std::string page = Page(3);
  const std::size_t minBits = 72;  // 5 ms at 14400 bit/s
  EXPECT_EQ(ScanLineBits(14400, 5), minBits);
  EXPECT_EQ(ScanLineBits(9600, 0), 0u);
  const std::string bits = Unpack(FillScanLines(page, minBits));
  // Each EOL ends at a 1 after eleven or more zeros; measure the runs between EOL ends.
  std::vector<std::size_t> lengths;
  std::size_t zeros = 0, since = 0;
  bool first = true;
  for (const char b : bits) {
    ++since;
    if (b == '1' && zeros >= 11) {
      if (!first) lengths.push_back(since);
      first = false;
      since = 0;
    }
    zeros = b == '0' ? zeros + 1 : 0;
  }
  // Three lines filled to the minimum (the third one's EOL is the RTC's first), then five RTC
  // EOLs as they were.
  ASSERT_EQ(lengths.size(), 8u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(lengths[i], minBits) << i;
  for (std::size_t i = 3; i < 8; ++i) EXPECT_EQ(lengths[i], Eol.size()) << i;
  // Long enough lines, and no minimum, leave the page as it is.
  EXPECT_EQ(FillScanLines(page, 20), page);
  EXPECT_EQ(FillScanLines(page, 0), page);
}

TEST(T30PageData, ClosesAPageWithoutItsRtc) {
  for (const bool mr : {false, true}) {
    const std::string whole = Page(2, mr);
    EXPECT_EQ(WithRtc(whole, mr), whole) << mr;
    TBits open;
    for (int i = 0; i < 2; ++i) open.Add(Eol + (mr ? "1" : "") + WhiteLine);
    EXPECT_EQ(WithRtc(open.Octets(), mr), whole) << mr;
    // Fewer than six EOLs at the end are no RTC.
    TBits three;
    three.Add(Eol + (mr ? "1" : "") + WhiteLine);
    for (int i = 0; i < 3; ++i) three.Add(Eol + (mr ? "1" : ""));
    EXPECT_EQ(SplitPages(WithRtc(three.Octets(), mr), mr).size(), 1u);
    EXPECT_EQ(WithRtc(WithRtc(three.Octets(), mr), mr), WithRtc(three.Octets(), mr));
  }
}

}  // namespace
}  // namespace zqv::t30
