#include "tools/zqv-faxpage/tiff_pages.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "tools/document/memory_tiff.h"

namespace {

using zqv::faxpage::ForEachTiffPage;
using zqv::document::TMemoryTiff;
using zqv::faxpage::TPageBitmap;

// Uncompressed pages of 9 by 3 black pixels, each of 1-bit samples, so many to a pixel.
std::vector<std::uint8_t> Pages(std::initializer_list<std::uint16_t> samplesEach) {
  TMemoryTiff file;
  TIFF* tif = file.Handle();
  for (const std::uint16_t samples : samplesEach) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 9);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 samples == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(tif)), 0xFF);
    for (std::uint32_t y = 0; y < 3; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
    TIFFWriteDirectory(tif);
  }
  return file.Close();
}

// The size of each page taken, until the reader threw.
struct TTaken {
  std::vector<std::pair<int, int>> sizes;
  bool threw = false;
};

TTaken Take(std::vector<std::uint8_t> tiff) {
  TTaken taken;
  try {
    ForEachTiffPage(std::move(tiff), [&](const TPageBitmap& page, std::size_t number) {
      EXPECT_EQ(number, taken.sizes.size() + 1);
      EXPECT_TRUE(page.IsBlack(8, 2));
      taken.sizes.emplace_back(page.Width(), page.Rows());
    });
  } catch (const std::runtime_error&) {
    taken.threw = true;
  }
  return taken;
}

TEST(TiffPages, BilevelPagesAreTakenInOrder) {
  const TTaken taken = Take(Pages({1, 1}));
  EXPECT_FALSE(taken.threw);
  EXPECT_EQ(taken.sizes, (std::vector<std::pair<int, int>>{{9, 3}, {9, 3}}));
}

// Rows of several samples a pixel are longer than a bilevel page's: libtiff would write past it.
TEST(TiffPages, APageOfSeveralSamplesAPixelIsRefused) {
  EXPECT_TRUE(Take(Pages({3})).threw);
}

// Each page is taken before the next is decoded, so a file of many large pages never needs
// room for all of them: the page before a damaged one is taken already.
TEST(TiffPages, APageIsTakenBeforeTheNextIsRead) {
  const TTaken taken = Take(Pages({1, 3}));
  EXPECT_TRUE(taken.threw);
  EXPECT_EQ(taken.sizes, (std::vector<std::pair<int, int>>{{9, 3}}));
}

}  // namespace
