// Pages of TIFF, text and PDF documents, page ranges and the header line.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "tests/support/g3_pages.h"
#include "tests/support/temp_dir.h"
#include "tools/document/document.h"
#include "tools/document/document_refused.h"
#include "tools/document/fax_pages.h"
#include "tools/document/header_line.h"
#include "zqv/tool_support.h"

namespace zqv::document {
namespace {

namespace fs = std::filesystem;
using testing_support::Bitmap;

bool SameRow(const TBilevelPage& page, int y, const Bitmap& bitmap, int row) {
  return std::memcmp(page.Row(y), bitmap.bits.data() + bitmap.RowBytes() * row, page.RowBytes()) ==
         0;
}

int BlackIn(const TBilevelPage& page, int fromRow, int toRow) {
  int black = 0;
  for (int y = fromRow; y < toRow; ++y) {
    for (int x = 0; x < page.Width(); ++x) black += page.IsBlack(x, y) ? 1 : 0;
  }
  return black;
}

class DocumentPages : public testing::Test {
 protected:
  fs::path File(const std::string& name) const { return dir.Path() / name; }
  testing_support::TempDir dir{"zqv-document-pages"};
};

TEST_F(DocumentPages, FaxTiffPagesKeepTheirPixelsAtEitherResolution) {
  const std::vector<Bitmap> pages = {testing_support::PatternPage(1, 40),
                                     testing_support::PatternPage(2, 31),
                                     testing_support::PatternPage(3, 20)};
  const fs::path tiff = File("fine.tif");
  testing_support::WriteG3Tiff(tiff, pages, false, true);  // MR, 196 lines an inch
  const auto document = OpenDocument(tiff.string(), {2, 0});
  ASSERT_EQ(document->Pages(), 2);
  const TBilevelPage fine = document->Page(0, {true, TPaper::A4}, TTone::Auto);
  ASSERT_EQ(fine.Rows(), 31);
  for (int y = 0; y < 31; ++y) EXPECT_TRUE(SameRow(fine, y, pages[1], y)) << y;
  // At 98 lines an inch two lines become one: black where either is.
  const TBilevelPage normal = document->Page(1, {false, TPaper::A4}, TTone::Auto);
  ASSERT_EQ(normal.Rows(), 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < kFaxWidth; x += 7) {
      const auto black = [&](int row) {
        return (pages[2].bits[pages[2].RowBytes() * row + x / 8] & (0x80u >> (x % 8))) != 0;
      };
      EXPECT_EQ(normal.IsBlack(x, y), black(2 * y) || black(2 * y + 1)) << x << "," << y;
    }
  }
  EXPECT_THROW(OpenDocument(tiff.string(), {4, 0}), TDocumentRefused);
}

TEST_F(DocumentPages, TextWrapsLongLinesAndAFormFeedStartsAPage) {
  const fs::path text = File("note.txt");
  std::ofstream(text) << std::string(300, 'x') << "\nshort\n\fsecond page\n";
  const auto document = OpenDocument(text.string());
  ASSERT_EQ(document->Pages(), 2);
  const TBilevelPage first = document->Page(0, {}, TTone::Auto);
  EXPECT_EQ(first.Width(), kFaxWidth);
  EXPECT_EQ(first.Rows(), 2292);
  // Three lines of x and one short one, each about 28 rows below the one before.
  int inkedBands = 0;
  bool inked = false;
  for (int y = 0; y < first.Rows(); ++y) {
    const bool any = BlackIn(first, y, y + 1) > 0;
    if (any && !inked) ++inkedBands;
    inked = any;
  }
  EXPECT_EQ(inkedBands, 5) << "300 characters make four lines, then the short one";
  EXPECT_GT(BlackIn(document->Page(1, {}, TTone::Auto), 0, 2292), 0);
  EXPECT_EQ(document->Page(1, {false, TPaper::A4}, TTone::Auto).Rows(), 1146);
}

TEST_F(DocumentPages, HeaderLinesCountThePagesOfAllConvertedFilesAndPageFilesGoAsTheyAre) {
  const fs::path text = File("two.txt");
  std::ofstream(text) << "one\fthree\n";
  TBilevelPage raw(kFaxWidth, 30);
  raw.FillRect(0, 0, kFaxWidth, 30);
  const std::string rawData = EncodeT4Page(raw, {});
  const fs::path page = File("page.fax");
  std::ofstream(page, std::ios::binary) << rawData;

  TFaxPageOptions options;
  options.header = HeaderText({}, "+1 555 0199");
  const auto pages = MakeFaxPages({text.string(), page.string()}, options);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_TRUE(pages[2].unchanged);
  EXPECT_EQ(pages[2].data, rawData);
  for (int i = 0; i < 2; ++i) {
    const TBilevelPage decoded = DecodeT4Page(pages[i].data, kFaxWidth, {}).page;
    EXPECT_GT(BlackIn(decoded, 0, HeaderRows(true)), 200) << "a header line";
  }
  // The header names the page among two: the two headers differ only in that.
  const TBilevelPage a = DecodeT4Page(pages[0].data, kFaxWidth, {}).page;
  const TBilevelPage b = DecodeT4Page(pages[1].data, kFaxWidth, {}).page;
  int differ = 0;
  for (int y = 0; y < HeaderRows(true); ++y) {
    for (int x = 0; x < kFaxWidth / 2; ++x) differ += a.IsBlack(x, y) != b.IsBlack(x, y);
  }
  EXPECT_EQ(differ, 0) << "date, time and sender alike";
  EXPECT_NE(BlackIn(a, 0, HeaderRows(true)), BlackIn(b, 0, HeaderRows(true)));

  // The header goes over what was at the top of the page.
  TBilevelPage full(kFaxWidth, 100);
  full.FillRect(0, 0, kFaxWidth, 100);
  THeaderStamp("x").Stamp(full, 1, 1, true);
  EXPECT_LT(BlackIn(full, 0, HeaderRows(true)), kFaxWidth * HeaderRows(true) / 4);
  EXPECT_EQ(BlackIn(full, HeaderRows(true), 100), kFaxWidth * (100 - HeaderRows(true)));

  // A refusal names its file.
  std::ofstream(File("empty.txt")) << "";
  try {
    MakeFaxPages({text.string(), File("empty.txt").string()}, options);
    ADD_FAILURE() << "not refused";
  } catch (const TDocumentRefused& e) {
    EXPECT_NE(std::string(e.what()).find("empty.txt': the file is empty"), std::string::npos)
        << e.what();
  }
}

TEST_F(DocumentPages, PdfPagesAreRenderedAtFaxResolutionInTheirRange) {
  if (!fs::exists("/usr/bin/gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const fs::path ps = File("three.ps");
  std::ofstream(ps) << "%!PS\n0 0 72 72 rectfill showpage\n0 0 144 72 rectfill showpage\n"
                       "0 0 216 72 rectfill showpage\n";
  const fs::path pdf = File("three.pdf");
  const std::string command =
      "gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -dFIXEDMEDIA "
      "-sDEVICE=pdfwrite -o " +
      pdf.string() + " " + ps.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto document = OpenDocument(pdf.string(), {2, 3});
  ASSERT_EQ(document->Pages(), 2);
  // Letter is 8.5 inches, a little wider than the line: shrunk to it; 11 inches at 196.
  const double scale = 1728.0 / (8.5 * 204);
  const TBilevelPage page = document->Page(0, {true, TPaper::Letter}, TTone::Auto);
  EXPECT_NEAR(page.Rows(), 11 * 196 * scale, 1.5);
  // Page 2's box: two inches by one, at the bottom left.
  EXPECT_NEAR(BlackIn(page, 0, page.Rows()), 2 * 204 * scale * 196 * scale, 2 * 204 + 196);
  EXPECT_THROW(OpenDocument(pdf.string(), {4, 5}), TDocumentRefused);
}

}  // namespace
}  // namespace zqv::document
