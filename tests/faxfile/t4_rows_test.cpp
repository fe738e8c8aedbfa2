#include "zqv/faxfile/t4_rows.h"

#include <gtest/gtest.h>

#include "tests/support/g3_pages.h"

namespace zqv {
namespace {

using testing_support::CodePages;
using testing_support::PatternPage;

// Bits in line order packed into bytes, the first bit of each byte its least significant.
std::string Packed(const std::string& bits) {
  std::string bytes((bits.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') bytes[i / 8] = static_cast<char>(bytes[i / 8] | (1 << (i % 8)));
  return bytes;
}

std::string Repeated(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

const std::string kEol = "000000000001";
// The end of a page: six EOLs, in MR each with the tag bit of a one-dimensional line.
const std::string kRtcLsb = Packed(Repeated(kEol, 6));

TEST(T4Rows, CountsTheLinesLibtiffCoded) {
  struct Case {
    const char* name;
    bool msbFirst;
    bool twoDimensional;
  } cases[] = {
      {"MH, least significant bit first", false, false},
      {"MH, most significant bit first", true, false},
      {"MR, least significant bit first", false, true},
      {"MR, most significant bit first", true, true},
  };
  for (const Case& c : cases) {
    const std::string data = CodePages({PatternPage(2, 37)}, c.msbFirst, c.twoDimensional).front();
    EXPECT_EQ(CountT4Rows(data, {c.msbFirst, c.twoDimensional}), 37) << c.name;
  }
}

TEST(T4Rows, TheEolsOfAnRtcAndEmptyDataCountNoLine) {
  const std::string data = CodePages({PatternPage(1, 5)}).front();
  EXPECT_EQ(CountT4Rows(data + kRtcLsb, {}), 5);
  EXPECT_EQ(CountT4Rows(kRtcLsb, {}), 0);
  EXPECT_EQ(CountT4Rows(Packed(Repeated(kEol + "1", 6)), {false, true}), 0);
  // An MR line after its EOL and tag bit; the tag bit alone is no line.
  EXPECT_EQ(CountT4Rows(Packed(kEol + "0" + "1" + Repeated(kEol + "1", 6)), {false, true}), 1);
  EXPECT_EQ(CountT4Rows("", {}), 0);
  // Line data without an EOL before it is no line.
  EXPECT_EQ(CountT4Rows(std::string("\xff\xff", 2), {}), 0);
}

}  // namespace
}  // namespace zqv
