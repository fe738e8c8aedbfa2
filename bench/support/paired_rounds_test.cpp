#include "bench/support/paired_rounds.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zqv::bench {
namespace {

struct Case {
  std::vector<double> values;
  Spread want;
};

TEST(SpreadOfTest, MedianAndRangeOfUnsortedRounds) {
  const Case cases[] = {
      {{7}, {7, 7, 7, 1}},
      // An even count: halfway between the middle two.
      {{4, 1, 3, 2}, {2.5, 1, 4, 4}},
      {{5, 1, 4, 2, 3}, {3, 1, 5, 5}},
      // One wild round moves the range, not the median.
      {{1.9, 2.0, 8.6, 1.8, 2.1}, {2.0, 1.8, 8.6, 5}},
  };
  for (const auto& c : cases) {
    const Spread s = SpreadOf(c.values);
    EXPECT_DOUBLE_EQ(s.median, c.want.median);
    EXPECT_DOUBLE_EQ(s.min, c.want.min);
    EXPECT_DOUBLE_EQ(s.max, c.want.max);
    EXPECT_EQ(s.rounds, c.want.rounds);
  }
}

TEST(SpreadOfTest, NoRoundsIsAnError) {
  EXPECT_THROW(SpreadOf({}), std::invalid_argument);
}

TEST(DescribeTest, MedianThenRange) {
  EXPECT_EQ(Describe(SpreadOf({2.25, 1.5, 8.0})), "2.250 [1.500-8.000]");
}

}  // namespace
}  // namespace zqv::bench
