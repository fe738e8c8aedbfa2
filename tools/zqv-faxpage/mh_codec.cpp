#include "mh_codec.h"

#include <stdexcept>
#include <string>

#include "memory_tiff.h"

namespace zqv::faxpage {
namespace {

// Fine resolution: 204 by 196 dots an inch.
constexpr float HorizontalDpi = 204.0f;
constexpr float VerticalDpi = 196.0f;
// An EOL is eleven zeros and a one; no run of coded pixels holds that many zeros.
constexpr int EolZeros = 11;

void SetPageTags(TIFF* tif, int width, int rows, TMhFormat format) {
  const auto length = static_cast<std::uint32_t>(rows);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, length);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, static_cast<std::uint32_t>(GROUP3OPT_FILLBITS));
  TIFFSetField(tif, TIFFTAG_FAXMODE, FAXMODE_CLASSIC);
  TIFFSetField(tif, TIFFTAG_FILLORDER, format.MsbFirst ? FILLORDER_MSB2LSB : FILLORDER_LSB2MSB);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, length);  // one strip: the whole page
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, HorizontalDpi);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, VerticalDpi);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
}

void RequireClean(const TMemoryTiff& file, const char* step) {
  if (!file.Problems().empty()) {
    throw std::runtime_error(std::string(step) + ": " + file.Problems());
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeMh(const TPageBitmap& page, TMhFormat format) {
  TMemoryTiff written;
  SetPageTags(written.Handle(), page.Width(), page.Rows(), format);
  std::vector<std::uint8_t> row(page.RowBytes());
  for (int y = 0; y < page.Rows(); ++y) {
    row.assign(page.Row(y), page.Row(y) + page.RowBytes());
    if (TIFFWriteScanline(written.Handle(), row.data(), static_cast<std::uint32_t>(y), 0) != 1) {
      throw std::runtime_error("libtiff cannot code line " + std::to_string(y) + ": " +
                               written.Problems());
    }
  }
  std::vector<std::uint8_t> bytes = written.Close();
  RequireClean(written, "coding the page");

  // The page data is the strip as stored, in the chosen bit order.
  TMemoryTiff read(std::move(bytes));
  TIFF* tif = read.Handle();
  if (TIFFNumberOfStrips(tif) != 1) {
    throw std::runtime_error("the coded page is not one strip");
  }
  std::vector<std::uint8_t> data(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)));
  if (TIFFReadRawStrip(tif, 0, data.data(), static_cast<tmsize_t>(data.size())) !=
      static_cast<tmsize_t>(data.size())) {
    throw std::runtime_error("cannot read the coded strip: " + read.Problems());
  }
  RequireClean(read, "reading the coded page");
  return data;
}

int CountMhLines(std::span<const std::uint8_t> data, TMhFormat format) {
  int lines = 0;
  int zeros = 0;
  bool afterEol = false;
  for (std::uint8_t byte : data) {
    for (int i = 0; i < 8; ++i) {
      const int shift = format.MsbFirst ? 7 - i : i;
      if (((byte >> shift) & 1) == 0) {
        ++zeros;
        continue;
      }
      if (zeros >= EolZeros) {
        afterEol = true;
      } else if (afterEol) {
        ++lines;
        afterEol = false;
      }
      zeros = 0;
    }
  }
  return lines;
}

TPageBitmap DecodeMh(std::span<const std::uint8_t> data, int width, TMhFormat format) {
  const int rows = CountMhLines(data, format);
  if (rows == 0) {
    throw std::runtime_error("no coded line found");
  }
  TMemoryTiff written;
  SetPageTags(written.Handle(), width, rows, format);
  std::vector<std::uint8_t> strip(data.begin(), data.end());
  if (TIFFWriteRawStrip(written.Handle(), 0, strip.data(), static_cast<tmsize_t>(strip.size())) !=
      static_cast<tmsize_t>(strip.size())) {
    throw std::runtime_error("cannot store the page data: " + written.Problems());
  }
  std::vector<std::uint8_t> bytes = written.Close();
  RequireClean(written, "storing the page data");

  TMemoryTiff read(std::move(bytes));
  TPageBitmap page(width, rows);
  for (int y = 0; y < rows; ++y) {
    if (TIFFReadScanline(read.Handle(), page.Row(y), static_cast<std::uint32_t>(y), 0) != 1) {
      throw std::runtime_error("libtiff cannot decode line " + std::to_string(y) + ": " +
                               read.Problems());
    }
  }
  RequireClean(read, "decoding the page");
  return page;
}

}  // namespace zqv::faxpage
