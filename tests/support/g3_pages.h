#pragma once

// Fax pages for tests, coded and decoded by libtiff: an independent Group 3 coder to check
// our page data and TIFF files against.

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zqv::testing_support {

// A bilevel page, packed rows, leftmost pixel in the high bit, 1 black.
struct Bitmap {
  int width = 1728;
  int rows = 0;
  std::vector<std::uint8_t> bits;
  bool operator==(const Bitmap&) const = default;
  std::size_t RowBytes() const { return static_cast<std::size_t>(width + 7) / 8; }
};

// Bars and blocks that differ with seed, so two pages never decode alike.
inline Bitmap PatternPage(int seed, int rows, int width = 1728) {
  Bitmap page{width, rows, {}};
  page.bits.assign(page.RowBytes() * static_cast<std::size_t>(rows), 0);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool black = ((x / (8 + seed) + y / (5 + seed)) % 3 == 0) || (y == seed);
      if (black)
        page.bits[page.RowBytes() * static_cast<std::size_t>(y) + x / 8] |=
            static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
  }
  return page;
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens a TIFF file by its name as a narrow string, which libtiff takes on every platform (a
// path's own c_str() is wide on Windows).
inline TiffHandle OpenTiff(const std::filesystem::path& file, const char* mode = "r") {
  return TiffHandle(TIFFOpen(file.string().c_str(), mode));
}

// Writes the pages as a Group 3 TIFF file: 1-D or 2-D, in the given fill order.
inline void WriteG3Tiff(const std::filesystem::path& file, const std::vector<Bitmap>& pages,
                        bool msbFirst = false, bool twoDimensional = false) {
  TiffHandle tif = OpenTiff(file, "w");
  if (!tif) throw std::runtime_error("cannot create " + file.string());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const Bitmap& page = pages[p];
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.rows));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(t, TIFFTAG_GROUP3OPTIONS,
                 static_cast<std::uint32_t>(twoDimensional ? GROUP3OPT_2DENCODING : 0));
    TIFFSetField(t, TIFFTAG_FILLORDER, msbFirst ? FILLORDER_MSB2LSB : FILLORDER_LSB2MSB);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(page.rows));
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 196.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<std::uint8_t> row(page.RowBytes());
    for (int y = 0; y < page.rows; ++y) {
      const auto* from = page.bits.data() + page.RowBytes() * static_cast<std::size_t>(y);
      row.assign(from, from + page.RowBytes());
      if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) != 1)
        throw std::runtime_error("libtiff cannot code a line");
    }
    if (pages.size() > 1 && !TIFFWriteDirectory(t)) throw std::runtime_error("no directory");
  }
}

// The raw strip of each page of a TIFF file, as stored.
inline std::vector<std::string> RawPages(const std::filesystem::path& file) {
  TiffHandle tif = OpenTiff(file);
  if (!tif) throw std::runtime_error("cannot open " + file.string());
  std::vector<std::string> pages;
  do {
    std::string strip(static_cast<std::size_t>(TIFFRawStripSize(tif.get(), 0)), '\0');
    TIFFReadRawStrip(tif.get(), 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    pages.push_back(std::move(strip));
  } while (TIFFReadDirectory(tif.get()));
  return pages;
}

// Group 3 page data of the pages (one-dimensional unless asked), as a modem carries it.
inline std::vector<std::string> CodePages(const std::vector<Bitmap>& pages, bool msbFirst = false,
                                          bool twoDimensional = false) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("zqv_g3_" + std::to_string(reinterpret_cast<std::uintptr_t>(&pages)) + ".tif");
  WriteG3Tiff(file, pages, msbFirst, twoDimensional);
  auto raw = RawPages(file);
  std::filesystem::remove(file);
  return raw;
}

// Every page of a TIFF file decoded by libtiff; throws on any libtiff error.
inline std::vector<Bitmap> DecodeTiff(const std::filesystem::path& file) {
  TiffHandle tif = OpenTiff(file);
  if (!tif) throw std::runtime_error("cannot open " + file.string());
  std::vector<Bitmap> pages;
  do {
    std::uint32_t width = 0, rows = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &rows);
    Bitmap page{static_cast<int>(width), static_cast<int>(rows), {}};
    page.bits.assign(page.RowBytes() * rows, 0);
    for (std::uint32_t y = 0; y < rows; ++y) {
      if (TIFFReadScanline(tif.get(), page.bits.data() + page.RowBytes() * y, y, 0) != 1)
        throw std::runtime_error("libtiff cannot decode line " + std::to_string(y));
    }
    pages.push_back(std::move(page));
  } while (TIFFReadDirectory(tif.get()));
  return pages;
}

}  // namespace zqv::testing_support
