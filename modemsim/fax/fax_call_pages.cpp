#include "modemsim/fax/fax_call_pages.h"

#include <tiffio.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace zqv::sim {
namespace {

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsTiff(const std::string& bytes) {
  return bytes.rfind(std::string("II*\0", 4), 0) == 0 ||
         bytes.rfind(std::string("MM\0*", 4), 0) == 0;
}

std::vector<FaxCallPage> TiffPages(const std::filesystem::path& file) {
  // libtiff's own complaints would go to stderr; the exception says what matters.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(file.c_str(), "r"));
  if (!tif) throw std::runtime_error("cannot open " + file.string() + " as TIFF");
  std::vector<FaxCallPage> pages;
  do {
    std::uint16_t compression = 0;
    std::uint32_t options = 0;
    std::uint16_t fill = FILLORDER_MSB2LSB;
    TIFFGetField(tif.get(), TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif.get(), TIFFTAG_GROUP3OPTIONS, &options);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_FILLORDER, &fill);
    if (compression != COMPRESSION_CCITTFAX3 || (options & GROUP3OPT_2DENCODING) != 0)
      throw std::runtime_error(file.string() + ": a page is not one-dimensional Group 3");
    FaxCallPage page;
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif.get()); ++s) {
      std::string strip(static_cast<std::size_t>(TIFFRawStripSize(tif.get(), s)), '\0');
      if (TIFFReadRawStrip(tif.get(), s, strip.data(), static_cast<tmsize_t>(strip.size())) < 0)
        throw std::runtime_error(file.string() + ": cannot read a strip");
      page.data += strip;
    }
    if (fill == FILLORDER_MSB2LSB)
      TIFFReverseBits(reinterpret_cast<std::uint8_t*>(page.data.data()),
                      static_cast<tmsize_t>(page.data.size()));
    pages.push_back(std::move(page));
  } while (TIFFReadDirectory(tif.get()));
  return pages;
}

}  // namespace

std::vector<FaxCallPage> LoadFaxCallPages(const std::filesystem::path& file) {
  std::string bytes = FileBytes(file);
  if (IsTiff(bytes)) return TiffPages(file);
  if (bytes.empty()) throw std::runtime_error(file.string() + " is empty");
  return {FaxCallPage{std::move(bytes), false}};
}

}  // namespace zqv::sim
