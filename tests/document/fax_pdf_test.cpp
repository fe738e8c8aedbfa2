#include "tools/document/fax_pdf.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/file_content.h"
#include "tests/support/g3_pages.h"
#include "tests/support/temp_dir.h"
#include "tools/document/document_refused.h"
#include "zqv/faxfile/fax_tiff_writer.h"

namespace zqv::document {
namespace {

namespace fs = std::filesystem;
using testing_support::Bitmap;

// pdftoppm draws the PDF's pages back at the fax's resolution, black below the middle grey.
std::vector<Bitmap> Rendered(const fs::path& pdf, int yDpi, const fs::path& dir) {
  const std::string command = "pdftoppm -rx 204 -ry " + std::to_string(yDpi) + " -gray " +
                              pdf.string() + " " + (dir / "r").string();
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::vector<Bitmap> pages;
  for (int n = 1; fs::exists(dir / ("r-" + std::to_string(n) + ".pgm")); ++n) {
    std::ifstream in(dir / ("r-" + std::to_string(n) + ".pgm"), std::ios::binary);
    std::string magic;
    int width = 0, rows = 0, most = 0;
    in >> magic >> width >> rows >> most;
    in.get();
    Bitmap page{width, rows, {}};
    page.bits.assign(page.RowBytes() * rows, 0);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < width; ++x) {
        if (in.get() < 128) {
          page.bits[page.RowBytes() * y + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
      }
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

TEST(FaxPdf, EveryCodingAndBitOrderOfReceivedPagesShowsAsInTheTiff) {
  if (!fs::exists("/usr/bin/pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  const testing_support::TempDir dir("zqv-fax-pdf");
  for (const bool fine : {true, false}) {
    SCOPED_TRACE(fine ? "fine" : "normal");
    const std::vector<Bitmap> bitmaps = {testing_support::PatternPage(1, 60),
                                         testing_support::PatternPage(2, 45),
                                         testing_support::PatternPage(3, 30)};
    // MH least significant bit first, MR most significant first, MR least first.
    const std::vector<FaxTiffPage> pages = {
        {testing_support::CodePages({bitmaps[0]}).front(), false, false, fine, 1728, false},
        {testing_support::CodePages({bitmaps[1]}, true, true).front(), true, true, fine, 1728,
         false},
        {testing_support::CodePages({bitmaps[2]}, false, true).front(), false, true, fine, 1728,
         true}};
    const std::vector<std::uint8_t> tiff = MakeFaxTiff(pages);
    const std::vector<std::uint8_t> pdf = FaxPdfFromTiff(tiff);
    const fs::path file = dir.Path() / (fine ? "fine.pdf" : "normal.pdf");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
    const fs::path out = dir.Path() / (fine ? "fine" : "normal");
    fs::create_directories(out);
    EXPECT_EQ(Rendered(file, fine ? 196 : 98, out), bitmaps);
    EXPECT_LT(pdf.size(), tiff.size() + 2048) << "the coded data, not the pixels";
  }
}

TEST(FaxPdf, ATiffOfAnotherKindIsRefused) {
  const testing_support::TempDir dir("zqv-fax-pdf");
  const fs::path file = dir.Path() / "plain.tif";
  {
    testing_support::TiffHandle tif(TIFFOpen(file.c_str(), "w"));
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, 8u);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    std::uint8_t row[8] = {};
    TIFFWriteScanline(tif.get(), row, 0, 0);
  }
  const std::string bytes = testing_support::FileContent(file);
  EXPECT_THROW(FaxPdfFromTiff(std::vector<std::uint8_t>(bytes.begin(), bytes.end())),
               TDocumentRefused);
  EXPECT_THROW(
      WriteFaxPdf(file.string(), (dir.Path() / "out.pdf").string(), zqv::TFileExisting::Refuse),
      zqv::EWriteError);
  EXPECT_FALSE(fs::exists(dir.Path() / "out.pdf"));
}

}  // namespace
}  // namespace zqv::document
