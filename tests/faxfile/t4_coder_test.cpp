#include "zqv/faxfile/t4_coder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "tests/faxfile/page_checks.h"
#include "tests/support/g3_pages.h"
#include "tests/support/temp_dir.h"
#include "zqv/faxfile/fax_tiff_writer.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;
using testing_support::Bitmap;
using namespace faxfile_testing;

// Noise (two lines of it in a row, for MR's reference line), long runs, a full black line, lines
// that start black and a lone pixel at the right edge: every mode of both codings comes up.
Bitmap MixedPage(int width, int rows, unsigned seed) {
  Bitmap page = testing_support::PatternPage(static_cast<int>(seed % 5), rows, width);
  std::mt19937 random(seed);
  for (int y = 0; y < rows; ++y) {
    auto* row = page.bits.data() + page.RowBytes() * static_cast<std::size_t>(y);
    if (y % 7 == 1 || y % 7 == 4 || y % 7 == 5) {
      for (std::size_t i = 0; i < page.RowBytes(); ++i)
        row[i] = static_cast<std::uint8_t>(random());
    } else if (y % 7 == 2) {
      std::memset(row, 0xFF, page.RowBytes());
    } else if (y % 7 == 3) {
      std::memset(row, 0, page.RowBytes());
      row[(width - 1) / 8] |= static_cast<std::uint8_t>(0x80u >> ((width - 1) % 8));
    }
  }
  // Bits past the width are no pixels.
  const int spare = static_cast<int>(page.RowBytes() * 8) - width;
  for (int y = 0; spare > 0 && y < rows; ++y) {
    page.bits[page.RowBytes() * static_cast<std::size_t>(y + 1) - 1] &=
        static_cast<std::uint8_t>(0xFFu << spare);
  }
  return page;
}

struct CodingCase {
  T4Layout layout;
  int width;
  int kFactor;
};

void PrintTo(const CodingCase& c, std::ostream* os) {
  *os << (c.layout.twoDimensional ? "MR" : "MH")
      << (c.layout.msbFirst ? " MSB-first" : " LSB-first") << " width " << c.width << " K "
      << c.kFactor;
}

class T4Coding : public testing::TestWithParam<CodingCase> {};

TEST_P(T4Coding, LibtiffAndOurDecoderGetThePageBackAndWeDecodeLibtiffsCoding) {
  const CodingCase c = GetParam();
  const Bitmap source = MixedPage(c.width, 60, static_cast<unsigned>(c.width + c.kFactor));
  T4EncodeOptions options;
  options.layout = c.layout;
  options.kFactor = c.kFactor;
  const std::string data = EncodeT4Page(FromBitmap(source), options);

  EXPECT_EQ(LibtiffDecodes(data, c.width, c.layout), source);
  const T4Decoded ours = DecodeT4Page(data, c.width, c.layout);
  EXPECT_EQ(ToBitmap(ours.page), source);
  EXPECT_EQ(ours.badLines, 0);
  EXPECT_TRUE(ours.ended);
  EXPECT_EQ(ours.used, data.size());
  EXPECT_EQ(CountT4Rows(data, c.layout), source.rows);

  const std::string theirs =
      testing_support::CodePages({source}, c.layout.msbFirst, c.layout.twoDimensional).front();
  EXPECT_EQ(ToBitmap(DecodeT4Page(theirs, c.width, c.layout).page), source);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, T4Coding,
    testing::Values(CodingCase{{false, false}, 1728, 1}, CodingCase{{true, false}, 1728, 1},
                    CodingCase{{false, true}, 1728, 4}, CodingCase{{true, true}, 1728, 2},
                    CodingCase{{false, true}, 1728, 1000}, CodingCase{{false, false}, 2592, 1},
                    CodingCase{{true, true}, 2592, 4}, CodingCase{{false, true}, 999, 4}),
    [](const testing::TestParamInfo<CodingCase>& param) {
      const CodingCase& c = param.param;
      return std::string(c.layout.twoDimensional ? "Mr" : "Mh") +
             (c.layout.msbFirst ? "MsbFirst" : "LsbFirst") + "Width" + std::to_string(c.width) +
             "K" + std::to_string(c.kFactor);
    });

TEST(T4Fill, EveryLineTakesTheMinimumScanTimeAndEachEolEndsOnAByte) {
  Bitmap blank{1728, 30, {}};
  blank.bits.assign(blank.RowBytes() * 30, 0);
  for (const bool twoDimensional : {false, true}) {
    T4EncodeOptions options;
    options.layout = {false, twoDimensional};
    options.minimumLineBits = MinimumLineBits(9600, 20);
    ASSERT_EQ(options.minimumLineBits, 192);
    const std::string data = EncodeT4Page(FromBitmap(blank), options);
    const std::vector<std::size_t> ends = EolEnds(data, false);
    ASSERT_EQ(ends.size(), 1u + 30 + 5);  // the first, one per line, the rest of the RTC
    for (std::size_t i = 0; i + 1 < ends.size() && i < 31; ++i) {
      EXPECT_EQ(ends[i] % 8, 0u) << "EOL " << i;
      if (i > 0) {
        EXPECT_GE(ends[i] - ends[i - 1], 192u) << "line " << i;
      }
    }
    EXPECT_EQ(ToBitmap(DecodeT4Page(data, 1728, options.layout).page), blank);
  }
}

TEST(T4Decode, ABrokenLineIsTheOneAboveAndThePagesAfterTheRtcComeNext) {
  const Bitmap first = MixedPage(1728, 12, 7);
  const Bitmap second = MixedPage(1728, 9, 8);
  T4EncodeOptions options;
  std::string one = EncodeT4Page(FromBitmap(first), options);
  const std::string two = EncodeT4Page(FromBitmap(second), options);

  // Line 5 of the first page: its EOLs end on a byte; ones in the middle spoil the code.
  const std::vector<std::size_t> ends = EolEnds(one, false);
  const std::size_t middle = (ends[5] + ends[6]) / 16;
  one[middle] = '\x7f';
  const std::string both = one + two;
  const T4Decoded a = DecodeT4Page(both, 1728, options.layout);
  EXPECT_EQ(a.badLines, 1);
  EXPECT_TRUE(a.ended);
  ASSERT_EQ(a.page.Rows(), 12);
  for (int y = 0; y < 12; ++y) {
    const int expected = y == 5 ? 4 : y;
    EXPECT_EQ(
        std::memcmp(a.page.Row(y), &first.bits[first.RowBytes() * expected], first.RowBytes()), 0)
        << "line " << y;
  }
  EXPECT_EQ(a.used, one.size());
  const T4Decoded b = DecodeT4Page(std::string_view(both).substr(a.used), 1728, options.layout);
  EXPECT_EQ(ToBitmap(b.page), second);

  // Cut short: the lines that came, no RTC.
  const T4Decoded cut = DecodeT4Page(std::string_view(two).substr(0, two.size() / 2), 1728, {});
  EXPECT_FALSE(cut.ended);
  EXPECT_GT(cut.page.Rows(), 0);
  EXPECT_LT(cut.page.Rows(), 9);
  // No EOL at all: no page.
  EXPECT_EQ(DecodeT4Page(std::string(100, '\xff'), 1728, {}).page.Rows(), 0);
}

TEST(T4Decode, SpoiltDataOfEveryLayoutDecodesToWholeLinesOnly) {
  // Received pages come from the line: flipped bits, cut lines, noise. Each decoded line is
  // whole (the sanitizer builds watch the reads), and a page never gains lines it did not have.
  const Bitmap source = MixedPage(1728, 40, 3);
  std::mt19937 random(11);
  for (const T4Layout layout : {T4Layout{false, false}, T4Layout{true, true}}) {
    T4EncodeOptions options;
    options.layout = layout;
    const std::string clean = EncodeT4Page(FromBitmap(source), options);
    for (int round = 0; round < 200; ++round) {
      std::string data = clean;
      const int flips = 1 + static_cast<int>(random() % 40);
      for (int i = 0; i < flips; ++i) {
        data[random() % data.size()] ^= static_cast<char>(1u << (random() % 8));
      }
      data.resize(random() % (data.size() + 1));
      const T4Decoded decoded = DecodeT4Page(data, 1728, layout);
      EXPECT_EQ(decoded.page.Width(), 1728);
      EXPECT_LE(decoded.page.Rows(), source.rows + flips);
      EXPECT_LE(decoded.used, data.size());
    }
  }
}

TEST(T4Encode, APageWithoutLinesIsRefused) {
  EXPECT_THROW(EncodeT4Page(TBilevelPage(1728, 0), {}), std::invalid_argument);
  EXPECT_THROW(EncodeT4Page(TBilevelPage(0, 5), {}), std::invalid_argument);
}

}  // namespace
}  // namespace zqv
