// The speed and scale README.md claims are figures of BENCHMARKS.md, so that a new benchmark run
// cannot leave the README quoting an older one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "figures_in_text.h"

namespace zqv::docs {
namespace {

std::string ReadFile(const std::string& name) {
  std::ifstream in(std::string(ZQV_SOURCE_DIR) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A measured figure has decimals or at least four digits; "4 cores" or "8 KiB" set up a run.
bool IsMeasured(const std::string& figure) {
  return figure.find('.') != std::string::npos || figure.size() >= 4;
}

TEST(FiguresInText, FindsDecimalsRangesAndThousandsButNotNames) {
  const auto figures =
      FiguresIn("1.49 times, 0.90-1.19 of it, 20,000 fds, COM2, V.253, 12.97 calls, (3332)");
  const std::vector<std::string> expected{"1.49", "0.90", "1.19", "20000", "12.97", "3332"};
  EXPECT_EQ(figures, expected);
}

TEST(FiguresInText, AQuoteIsTheFigureOrItCutShort) {
  const std::vector<std::string> table{"1.491", "3332.333", "2.19", "20000.000"};
  for (const char* quoted : {"1.491", "1.49", "1.4", "3332", "2.19", "20000"}) {
    EXPECT_TRUE(QuotesOneOf(quoted, table)) << quoted;
  }
  // Rounded up, a digit wrong, or a whole part only matching the start of a larger figure.
  for (const char* quoted : {"1.5", "2.9", "2.2", "333", "3332.4", "200"}) {
    EXPECT_FALSE(QuotesOneOf(quoted, table)) << quoted;
  }
}

TEST(ReadmeBenchmarks, EveryFigureIsInBenchmarksMd) {
  const std::string section = Section(ReadFile("README.md"), "Benchmarks");
  ASSERT_FALSE(section.empty()) << "README.md has no \"## Benchmarks\" section";
  const auto table = FiguresIn(ReadFile("BENCHMARKS.md"));
  ASSERT_FALSE(table.empty());
  int checked = 0;
  for (const std::string& figure : FiguresIn(section)) {
    if (!IsMeasured(figure)) continue;
    ++checked;
    EXPECT_TRUE(QuotesOneOf(figure, table))
        << "README.md's Benchmarks section quotes " << figure << ", which BENCHMARKS.md does not";
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace zqv::docs
