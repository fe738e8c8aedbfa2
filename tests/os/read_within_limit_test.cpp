#include "zqv/os/read_within_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "zqv/base/memory_stream.h"

namespace zqv {
namespace {

constexpr std::size_t kLimit = TMemoryStream::kMaxFileSize;

// A file that holds `total` bytes, whatever its size said, read in pieces of at most `piece`.
TReadSome FileHolding(std::size_t total, std::size_t piece) {
  return [total, piece, given = std::size_t{0}](std::uint8_t* buffer, std::size_t count) mutable {
    const std::size_t n = std::min({count, piece, total - given});
    std::memset(buffer, 'a', n);
    given += n;
    return n;
  };
}

// The size is only where reading starts: what the file holds when read is what counts.
TEST(ReadWithinLimit, TakesWhatTheFileHoldsWhenRead) {
  EXPECT_EQ(ReadWithinLimit("\"f\"", 10, FileHolding(10000, 3000)).size(), 10000u);
  EXPECT_EQ(ReadWithinLimit("\"f\"", 100, FileHolding(10, 4)).size(), 10u);
  EXPECT_EQ(ReadWithinLimit("\"f\"", 0, FileHolding(0, 1)).size(), 0u);
  const auto full = ReadWithinLimit("\"f\"", 0, FileHolding(kLimit, 1 << 20));
  EXPECT_EQ(full.size(), kLimit);
  EXPECT_EQ(full.back(), 'a');
}

TEST(ReadWithinLimit, RefusesAFileThatGrewPastTheLimit) {
  try {
    ReadWithinLimit("\"f\"", 0, FileHolding(kLimit + 5, 1 << 20));
    ADD_FAILURE() << "a file that grew past the limit was read";
  } catch (const EFileTooLarge& error) {
    // It stops one byte past the limit, however much more the file holds.
    EXPECT_STREQ(error.what(),
                 "File \"f\" is too large: 67108865 bytes, the limit is 67108864 (64 MiB)");
  }
  EXPECT_THROW(ReadWithinLimit("\"f\"", kLimit + 1, FileHolding(0, 1)), EFileTooLarge);
}

}  // namespace
}  // namespace zqv
