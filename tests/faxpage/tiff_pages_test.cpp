#include "tools/zqv-faxpage/tiff_pages.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tools/zqv-faxpage/memory_tiff.h"

namespace {

using zqv::faxpage::DecodeTiffPages;
using zqv::faxpage::TMemoryTiff;

// One uncompressed page of 1-bit samples, `samples` to a pixel, all black.
std::vector<std::uint8_t> OnePage(std::uint32_t width, std::uint32_t rows, std::uint16_t samples) {
  TMemoryTiff file;
  TIFF* tif = file.Handle();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               samples == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_SEPARATED);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(tif)), 0xFF);
  for (std::uint32_t y = 0; y < rows; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
  TIFFWriteDirectory(tif);
  return file.Close();
}

TEST(TiffPages, ABilevelPageDecodesToItsPixels) {
  const auto pages = DecodeTiffPages(OnePage(9, 3, 1));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].Width(), 9);
  EXPECT_EQ(pages[0].Rows(), 3);
  EXPECT_TRUE(pages[0].IsBlack(8, 2));
}

// Rows of several samples a pixel are longer than a bilevel page's: libtiff would write past it.
TEST(TiffPages, APageOfSeveralSamplesAPixelIsRefused) {
  EXPECT_THROW(DecodeTiffPages(OnePage(9, 3, 3)), std::runtime_error);
}

}  // namespace
