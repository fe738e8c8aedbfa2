#include "zqv/protocol/result_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace zqv {
namespace {

TEST(MatchResultCode, NumbersOnlyNonEmptyPiecesInOrder) {
  struct Case {
    const char* patterns;
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"|A||B|", "xxBxx", 2},
      {"|A||B|", "A B", 1},
      {"A|B", "", 0},
      {"", "A", 0},
      {"|||", "A", 0},
      {"AB|B", "xB", 2},
      {"B|AB", "AB", 1},  // order of pieces decides, not position in the text
      {"a", "A", 0},      // case-sensitive
      {"1|2|3|4|5|6|7|8|9|10|11", "11", 1},
      {"x1|x2|x3|x4|x5|x6|x7|x8|x9|x10|x11", "x11", 1},
      {"q1|q2|q3|q4|q5|q6|q7|q8|q9|q10|Z", "Z", 0},  // only ten pieces count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchResultCode(c.patterns, c.text), c.expected) << c.patterns << " / " << c.text;
  }
}

TEST(MatchResultCode, TheLinkPatternsAndTheExtraOk) {
  const std::string patterns = std::string(ResultPatterns) + "\r\nOK\r\n";
  EXPECT_EQ(ResultPatterns.size(), 104u);
  EXPECT_EQ(MatchResultCode(patterns, "AT\r\r\nOK\r\n"), rcOk);
  EXPECT_EQ(MatchResultCode(patterns, "\r\nNO DIALTONE\r\n"), rcNoDialtone);
  EXPECT_EQ(MatchResultCode(patterns, "\r\nNO DIAL TONE\r\n"), rcNoDialTone);
  EXPECT_EQ(MatchResultCode(patterns, "\r\nCONNECT\r\n"), rcConnect);
  EXPECT_EQ(MatchResultCode(patterns, "\r\nCONNECT 9600\r\n"), rcNone);
  EXPECT_EQ(LongestPattern(patterns), std::string("\r\nNO DIAL TONE\r\n").size());
}

}  // namespace
}  // namespace zqv
