#include "tools/document/bilevel_tiff.h"

#include "tools/document/document_refused.h"

namespace zqv::document {

bool IsTiff(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 4 &&
         ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
          (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42));
}

bool IsBilevelPage(const TMemoryTiff& file) {
  TIFF* tif = file.Handle();
  std::uint32_t width = 0;
  std::uint16_t bits = 1;
  std::uint16_t samples = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  // libtiff fills a row of its own scanline size: it must be the page's row.
  return bits == 1 && samples == 1 && width > 0 &&
         TIFFScanlineSize64(tif) == (static_cast<std::uint64_t>(width) + 7) / 8;
}

zqv::TBilevelPage ReadBilevelPage(const TMemoryTiff& file, const std::string& which) {
  TIFF* tif = file.Handle();
  std::uint32_t width = 0;
  std::uint32_t rows = 0;
  std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  zqv::TBilevelPage page(static_cast<int>(width), static_cast<int>(rows));
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::uint8_t* row = page.Row(static_cast<int>(y));
    if (TIFFReadScanline(tif, row, y, 0) != 1) {
      throw TDocumentRefused(which + ": line " + std::to_string(y) +
                             " cannot be decoded: " + file.Problems());
    }
    if (photometric == PHOTOMETRIC_MINISBLACK) {
      for (std::size_t i = 0; i < page.RowBytes(); ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
    }
  }
  return page;
}

void ForEachBilevelPage(std::vector<std::uint8_t> bytes, const TTakeBilevelPage& take) {
  constexpr std::uint32_t kMost = 65535;
  TMemoryTiff file(std::move(bytes));
  TIFF* tif = file.Handle();
  if (tif == nullptr) throw TDocumentRefused("not a TIFF file: " + file.Problems());
  std::size_t number = 0;
  do {
    ++number;
    const std::string which = "page " + std::to_string(number);
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
    if (!IsBilevelPage(file) || width > kMost || rows > kMost) {
      throw TDocumentRefused(which + " is not a bilevel page");
    }
    const zqv::TBilevelPage page = ReadBilevelPage(file, which);
    if (!file.Problems().empty()) throw TDocumentRefused(file.Problems());
    take(page, number);
  } while (TIFFReadDirectory(tif));
}

}  // namespace zqv::document
