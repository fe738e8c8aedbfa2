#include "tiff_pages.h"

#include <filesystem>
#include <stdexcept>

#include "tools/document/memory_tiff.h"

namespace zqv::faxpage {

bool IsTiff(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 4 &&
         ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
          (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42));
}

void ForEachTiffPage(std::vector<std::uint8_t> bytes, const TTakePage& take) {
  zqv::document::TMemoryTiff file(std::move(bytes));
  TIFF* tif = file.Handle();
  if (tif == nullptr) throw std::runtime_error("not a TIFF file: " + file.Problems());
  std::size_t number = 0;
  do {
    ++number;
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // libtiff fills a row of its own scanline size: it must be the page's row.
    if (bits != 1 || samples != 1 || width == 0 || width > 65535 || rows > 65535 ||
        TIFFScanlineSize64(tif) != (width + 7) / 8) {
      throw std::runtime_error("page " + std::to_string(number) + " is not a bilevel page");
    }
    TPageBitmap page(static_cast<int>(width), static_cast<int>(rows));
    for (std::uint32_t y = 0; y < rows; ++y) {
      if (TIFFReadScanline(tif, page.Row(static_cast<int>(y)), y, 0) != 1) {
        throw std::runtime_error("libtiff cannot decode line " + std::to_string(y) + " of page " +
                                 std::to_string(number) + ": " + file.Problems());
      }
      if (photometric == PHOTOMETRIC_MINISBLACK) {
        for (std::size_t i = 0; i < page.RowBytes(); ++i)
          page.Row(static_cast<int>(y))[i] =
              static_cast<std::uint8_t>(~page.Row(static_cast<int>(y))[i]);
      }
    }
    if (!file.Problems().empty()) throw std::runtime_error(file.Problems());
    take(page, number);
  } while (TIFFReadDirectory(tif));
}

std::string PageFileName(const std::string& name, std::size_t page) {
  const std::filesystem::path path(name);
  std::filesystem::path numbered = path;
  numbered.replace_filename(path.stem().string() + "-" + std::to_string(page) +
                            path.extension().string());
  return numbered.string();
}

}  // namespace zqv::faxpage
