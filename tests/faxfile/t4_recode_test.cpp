#include "zqv/faxfile/t4_recode.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/faxfile/page_checks.h"
#include "tests/support/g3_pages.h"

namespace zqv {
namespace {

using testing_support::Bitmap;
using namespace faxfile_testing;

bool Black(const Bitmap& page, int x, int y) {
  return (page.bits[page.RowBytes() * static_cast<std::size_t>(y) + x / 8] & (0x80u >> (x % 8))) !=
         0;
}

// Bars, blocks and a line one row thin at row 1, noise rows and a black edge pixel.
Bitmap SourcePage(int width, int rows) {
  Bitmap page = testing_support::PatternPage(1, rows, width);
  for (int y = 3; y < rows; y += 9) {
    for (int x = 0; x < width; x += 3) {
      page.bits[page.RowBytes() * static_cast<std::size_t>(y) + x / 8] ^=
          static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
  }
  page.bits[page.RowBytes() * 7 + static_cast<std::size_t>(width - 1) / 8] |=
      static_cast<std::uint8_t>(0x80u >> ((width - 1) % 8));
  return page;
}

// What the far end should see, pixel by pixel: the source centred on the width, its row pairs
// joined (normal from fine) or its rows doubled (fine from normal).
Bitmap Expected(const Bitmap& source, bool sourceFine, bool targetFine, int width) {
  const bool merge = sourceFine && !targetFine;
  const bool twice = !sourceFine && targetFine;
  const int rows = merge ? (source.rows + 1) / 2 : twice ? source.rows * 2 : source.rows;
  Bitmap want{width, rows, {}};
  want.bits.assign(want.RowBytes() * static_cast<std::size_t>(rows), 0);
  const int shift = (source.width - width) / 2;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sx = x + shift;
      if (sx < 0 || sx >= source.width) continue;
      bool black = false;
      if (merge) {
        black =
            Black(source, sx, 2 * y) || (2 * y + 1 < source.rows && Black(source, sx, 2 * y + 1));
      } else {
        black = Black(source, sx, twice ? y / 2 : y);
      }
      if (black) {
        want.bits[want.RowBytes() * static_cast<std::size_t>(y) + x / 8] |=
            static_cast<std::uint8_t>(0x80u >> (x % 8));
      }
    }
  }
  return want;
}

struct RecodeCase {
  T4PageFormat from;
  bool fromFine;
  T4Target to;
};

void PrintTo(const RecodeCase& c, std::ostream* os) {
  *os << (c.from.layout.twoDimensional ? "MR" : "MH") << (c.from.layout.msbFirst ? " MSB " : " ")
      << c.from.width << (c.fromFine ? " fine" : " normal") << " to "
      << (c.to.twoDimensional ? "MR " : "MH ") << c.to.width << (c.to.fine ? " fine" : " normal")
      << " scan " << c.to.minimumLineBits;
}

class T4Recode : public testing::TestWithParam<RecodeCase> {};

// The source is coded by libtiff, recognised by its first lines, recoded, and libtiff decodes
// the result as the target's layout.
TEST_P(T4Recode, TheFarEndDecodesThePageFittedAndCodedAsItAsked) {
  const RecodeCase c = GetParam();
  const Bitmap source = SourcePage(c.from.width, 41);
  const std::string data =
      testing_support::CodePages({source}, c.from.layout.msbFirst, c.from.layout.twoDimensional)
          .front();
  ASSERT_EQ(RecogniseT4Page(data), c.from);

  std::size_t used = 0;
  const std::optional<std::string> recoded = RecodeT4Page(data, c.from, c.fromFine, c.to, &used);
  ASSERT_TRUE(recoded);
  EXPECT_GT(used, 0u);
  const T4Layout layout{false, c.to.twoDimensional};
  EXPECT_EQ(LibtiffDecodes(*recoded, c.to.width, layout),
            Expected(source, c.fromFine, c.to.fine, c.to.width));

  // Each line lasts the scan time; in MR every K-th line is one-dimensional (its tag bit 1),
  // K being 2 at normal and 4 at fine resolution.
  const std::vector<std::size_t> ends = EolEnds(*recoded, false);
  const int rows = c.fromFine && !c.to.fine ? 21 : !c.fromFine && c.to.fine ? 82 : 41;
  ASSERT_EQ(ends.size(), static_cast<std::size_t>(rows) + 6);
  const std::size_t k = c.to.fine ? 4 : 2;
  for (std::size_t line = 0; line < static_cast<std::size_t>(rows); ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    EXPECT_GE(ends[line + 1] - ends[line], static_cast<std::size_t>(c.to.minimumLineBits));
    if (c.to.twoDimensional) {
      const std::size_t tag = ends[line];
      const int bit = (static_cast<unsigned char>((*recoded)[tag / 8]) >> (tag % 8)) & 1;
      EXPECT_EQ(bit == 1, line % k == 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, T4Recode,
                         testing::Values(
                             // MH fine to MR fine and normal, with and without the scan time
                             RecodeCase{{{false, false}, 1728}, true, {true, true, 1728, 0}},
                             RecodeCase{{{false, false}, 1728}, true, {true, false, 1728, 288}},
                             RecodeCase{{{false, false}, 1728}, true, {false, false, 1728, 0}},
                             // MR and the other bit order back to MH
                             RecodeCase{{{true, true}, 1728}, true, {false, true, 1728, 192}},
                             RecodeCase{{{true, false}, 1728}, false, {false, true, 1728, 0}},
                             // a B4 and an A3 line cropped to A4, an A4 line widened to B4
                             RecodeCase{{{false, true}, 2048}, true, {false, true, 1728, 0}},
                             RecodeCase{{{false, false}, 2432}, false, {true, false, 1728, 96}},
                             RecodeCase{{{false, false}, 1728}, true, {true, true, 2048, 0}}));

TEST(T4Recognise, DataThatIsNoT4PageIsNoneOfTheFormats) {
  std::string noise(2048, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string wav = std::string("RIFF\x24\x08\0\0WAVEfmt ", 16) + std::string(2000, '\x11');
  const std::string eolsOnly(40, '\0');
  for (const std::string& data : {std::string(), noise, wav, eolsOnly}) {
    EXPECT_EQ(RecogniseT4Page(data), std::nullopt);
  }
  for (const std::string& data : {std::string(), eolsOnly}) {
    EXPECT_EQ(RecodeT4Page(data, {}, true, {}), std::nullopt) << "no line";
  }
}

TEST(T4Recognise, ALineSpoiltHereAndThereStillTellsTheFormat) {
  // One line spoilt, as when a page file was closed by appending its RTC at its last 1 bit.
  const T4PageFormat format{{true, true}, 2048};
  T4EncodeOptions options;
  options.layout = format.layout;
  std::string data = EncodeT4Page(FromBitmap(SourcePage(2048, 60)), options);
  const std::vector<std::size_t> ends = EolEnds(data, true);
  data[ends[59] / 8 - 2] = '\x5A';  // a line near the end
  ASSERT_EQ(DecodeT4Page(data, 2048, format.layout).badLines, 1);
  EXPECT_EQ(RecogniseT4Page(data), format);
}

TEST(T4Recode, JoinedPagesComeOneAfterTheOther) {
  const std::vector<Bitmap> pages = {SourcePage(1728, 20), testing_support::PatternPage(3, 30)};
  const std::string first = EncodeT4Page(FromBitmap(pages[0]), {});
  const std::string both = first + testing_support::CodePages({pages[1]}).front();
  std::size_t used = 0;
  const T4Target target{true, true, 1728, 0};
  ASSERT_TRUE(RecodeT4Page(both, {}, true, target, &used));
  EXPECT_EQ(used, first.size());
  const auto second = RecodeT4Page(std::string_view(both).substr(used), {}, true, target);
  ASSERT_TRUE(second);
  EXPECT_EQ(LibtiffDecodes(*second, 1728, {false, true}), pages[1]);
}

}  // namespace
}  // namespace zqv
