// zqv-faxpage's TIFF pages. Arbitrary bytes decode to bilevel pages of the sizes the reader
// allows, or to a std::runtime_error, nothing else. Pages made from the input and written by
// libtiff in each photometric, bit order and compression decode to the very pixels written.
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <stdexcept>
#include <vector>

#include "fuzz/require.h"
#include "tools/document/memory_tiff.h"
#include "tools/zqv-faxpage/page_bitmap.h"
#include "tools/zqv-faxpage/tiff_pages.h"

namespace {

using namespace zqv::faxpage;
using zqv::document::TMemoryTiff;
using zqv::fuzz::Require;

// Bits past a page's width hold whatever the file held there: only the pixels count.
bool SamePixels(const TPageBitmap& a, const TPageBitmap& b) {
  if (a.Width() != b.Width() || a.Rows() != b.Rows()) return false;
  for (int y = 0; y < a.Rows(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.IsBlack(x, y) != b.IsBlack(x, y)) return false;
    }
  }
  return true;
}

struct TLayout {
  std::uint16_t photometric;
  std::uint16_t fillOrder;
  std::uint16_t compression;
};

std::vector<std::uint8_t> WriteTiff(const std::vector<TPageBitmap>& pages, TLayout layout) {
  TMemoryTiff file;
  TIFF* tif = file.Handle();
  for (const TPageBitmap& page : pages) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.Width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.Rows()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_FILLORDER, layout.fillOrder);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(page.Rows()));
    std::vector<std::uint8_t> row(page.RowBytes());
    for (int y = 0; y < page.Rows(); ++y) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        const std::uint8_t bits = page.Row(y)[i];
        row[i] =
            layout.photometric == PHOTOMETRIC_MINISBLACK ? static_cast<std::uint8_t>(~bits) : bits;
      }
      Require(TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) == 1);
    }
    Require(TIFFWriteDirectory(tif) == 1);
  }
  std::vector<std::uint8_t> bytes = file.Close();
  Require(file.Problems().empty());
  return bytes;
}

// Up to three pages of the widths a fax takes and a few odd ones, their pixels the input's bits.
std::vector<TPageBitmap> PagesOf(std::span<const std::uint8_t> bytes) {
  static constexpr int kWidths[] = {1728, 2048, 2432, 1, 7, 9, 100, 1727};
  std::vector<TPageBitmap> pages;
  std::size_t at = 0;
  const auto next = [&] { return at < bytes.size() ? bytes[at++] : std::uint8_t{0}; };
  const int count = 1 + next() % 3;
  for (int n = 0; n < count; ++n) {
    const std::uint8_t shape = next();
    TPageBitmap page(kWidths[shape % std::size(kWidths)], 1 + (shape >> 3) % 8);
    for (int y = 0; y < page.Rows(); ++y) {
      for (int x = 0; x < page.Width(); x += 8) {
        const std::uint8_t bits = next();
        for (int k = 0; k < 8; ++k) {
          if ((bits >> k) & 1) page.SetBlack(x + k, y);
        }
      }
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);
  std::size_t taken = 0;
  try {
    ForEachTiffPage(input, [&](const TPageBitmap& page, std::size_t number) {
      Require(number == ++taken);
      Require(page.Width() >= 1 && page.Width() <= 65535 && page.Rows() <= 65535);
    });
  } catch (const std::runtime_error&) {
  }

  if (size < 1) return 0;
  static constexpr std::uint16_t kCompressions[] = {COMPRESSION_NONE, COMPRESSION_CCITTFAX3,
                                                    COMPRESSION_CCITTFAX4, COMPRESSION_PACKBITS,
                                                    COMPRESSION_LZW};
  const TLayout layout{
      (data[0] & 1) != 0 ? std::uint16_t{PHOTOMETRIC_MINISBLACK}
                         : std::uint16_t{PHOTOMETRIC_MINISWHITE},
      (data[0] & 2) != 0 ? std::uint16_t{FILLORDER_LSB2MSB} : std::uint16_t{FILLORDER_MSB2LSB},
      kCompressions[(data[0] >> 2) % std::size(kCompressions)]};
  const std::vector<TPageBitmap> pages = PagesOf(std::span(data + 1, size - 1));
  const std::vector<std::uint8_t> tiff = WriteTiff(pages, layout);
  Require(IsTiff(tiff));
  std::size_t decoded = 0;
  ForEachTiffPage(tiff, [&](const TPageBitmap& page, std::size_t number) {
    Require(number == ++decoded && number <= pages.size() && SamePixels(page, pages[number - 1]));
  });
  Require(decoded == pages.size());
  return 0;
}
