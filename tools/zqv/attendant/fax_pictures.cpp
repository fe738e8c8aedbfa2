#include "tools/zqv/attendant/fax_pictures.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/document/fax_pdf.h"
#include "tools/document/memory_tiff.h"

namespace zqv::cli {
namespace {

constexpr int kScaleAcross = 4;  // 1728 dots come out 432 pixels wide

std::optional<std::vector<std::uint8_t>> Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::optional<std::string> FaxPdf(const std::string& tiffFile) {
  const auto tiff = Bytes(tiffFile);
  if (!tiff) return std::nullopt;
  try {
    const std::vector<std::uint8_t> pdf = zqv::document::FaxPdfFromTiff(*tiff);
    return std::string(pdf.begin(), pdf.end());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> FaxPagePng(const std::string& tiffFile, int page) {
  auto bytes = Bytes(tiffFile);
  if (!bytes || page < 1) return std::nullopt;
  zqv::document::TMemoryTiff tiff(std::move(*bytes));
  TIFF* t = tiff.Handle();
  if (t == nullptr || !TIFFSetDirectory(t, static_cast<tdir_t>(page - 1))) return std::nullopt;
  std::uint32_t width = 0, length = 0;
  std::uint16_t bits = 1, photometric = PHOTOMETRIC_MINISWHITE;
  float xres = 204, yres = 196;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
  TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
  if (bits != 1 || width == 0 || length == 0 || width > 8192 || length > 16384) {
    return std::nullopt;
  }
  // Rows in proportion to the dots across, whichever the fax's vertical resolution.
  const int down =
      std::clamp(static_cast<int>(kScaleAcross * yres / std::max(xres, 1.0f) + 0.5f), 1, 8);
  const std::uint32_t outWidth = width / kScaleAcross;
  const std::uint32_t outLength = length / static_cast<std::uint32_t>(down);
  if (outWidth == 0 || outLength == 0) return std::nullopt;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(t)));
  std::vector<int> black(static_cast<std::size_t>(outWidth) * outLength, 0);
  const bool oneIsBlack = photometric == PHOTOMETRIC_MINISWHITE;
  for (std::uint32_t y = 0; y < outLength * static_cast<std::uint32_t>(down); ++y) {
    if (TIFFReadScanline(t, row.data(), y, 0) < 0) return std::nullopt;
    int* out = &black[static_cast<std::size_t>(y / down) * outWidth];
    for (std::uint32_t x = 0; x < outWidth * kScaleAcross; ++x) {
      const bool one = (row[x / 8] >> (7 - x % 8) & 1) != 0;
      if (one == oneIsBlack) ++out[x / kScaleAcross];
    }
  }
  const int cell = kScaleAcross * down;
  std::vector<std::uint8_t> grey(black.size());
  std::transform(black.begin(), black.end(), grey.begin(),
                 [cell](int n) { return static_cast<std::uint8_t>(255 - 255 * n / cell); });

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = outWidth;
  image.height = outLength;
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), 0, nullptr)) {
    return std::nullopt;
  }
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, grey.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  png.resize(size);
  return png;
}

}  // namespace zqv::cli
