#include "zqv/worker/digit_store.h"

#include <gtest/gtest.h>

#include <string>

namespace zqv {
namespace {

TEST(DigitStore, KeepsTheFirstCodesUpToItsBoundAndRemembersTheLast) {
  DigitStore store;
  EXPECT_FALSE(store.Last());
  for (std::size_t i = 0; i < DigitStore::kMaxDigits; ++i) {
    ASSERT_TRUE(store.Append(static_cast<char>('0' + i % 10)));
  }
  EXPECT_TRUE(store.Full());
  EXPECT_FALSE(store.Append('#')) << "dropped";
  EXPECT_FALSE(store.Append('s'));
  EXPECT_EQ(store.Size(), DigitStore::kMaxDigits);
  EXPECT_EQ(store.Last(), 's') << "the last code counts, kept or not";
  const std::string taken = store.Take();
  EXPECT_EQ(taken.size(), DigitStore::kMaxDigits);
  EXPECT_EQ(taken.substr(0, 12), "012345678901");
  EXPECT_EQ(store.Size(), 0u);
  EXPECT_FALSE(store.Last()) << "a take starts afresh";
  EXPECT_TRUE(store.Append('1'));
}

TEST(DigitStore, FindsAPieceThatEndsInTheNewCodes) {
  struct Case {
    const char* kept;
    std::size_t from;  // codes there before the newest came
    const char* piece;
    bool found;
  };
  const Case cases[] = {
      {"12#", 2, "#", true},    {"12#", 3, "#", false},   // came earlier: already seen
      {"1**#", 2, "*#", true},  {"1**#", 3, "*#", true},  // straddles the old and the new
      {"1*#2", 4, "*#", false}, {"123", 0, "", false},
      {"", 0, "#", false},      {"12#3", 2, "#3", true},
  };
  for (const Case& c : cases) {
    DigitStore store;
    for (const char* p = c.kept; *p; ++p) store.Append(*p);
    EXPECT_EQ(store.HoldsFrom(c.piece, c.from), c.found)
        << c.kept << " " << c.from << " " << c.piece;
  }
}

}  // namespace
}  // namespace zqv
