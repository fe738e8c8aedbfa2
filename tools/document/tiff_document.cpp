#include "tools/document/tiff_document.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/document/bilevel_tiff.h"
#include "tools/document/document_refused.h"
#include "tools/document/fitting.h"
#include "tools/document/memory_tiff.h"

namespace zqv::document {

namespace {

// The most pixels a page may have, as for other pictures.
constexpr std::uint64_t kMostPixels = 200'000'000;

double Dpi(TIFF* tif, ttag_t tag) {
  float value = 0;
  std::uint16_t unit = RESUNIT_INCH;
  if (TIFFGetField(tif, tag, &value) != 1 || value <= 0) return 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_CENTIMETER) return value * 2.54;
  return unit == RESUNIT_INCH ? value : 0;
}

class TTiffDocument : public TDocument {
 public:
  TTiffDocument(std::vector<std::uint8_t> bytes, const TPageRange& range)
      : file_(std::move(bytes)) {
    const int all = TIFFNumberOfDirectories(file_.Handle());
    first_ = range.first - 1;
    const int last = range.last > 0 ? std::min(range.last, all) : all;
    count_ = std::max(0, last - first_);
  }

  TDocumentKind Kind() const override { return TDocumentKind::Tiff; }
  int Pages() const override { return count_; }

  zqv::TBilevelPage Page(int index, const TFaxFormat& format, TTone tone) const override {
    TIFF* tif = file_.Handle();
    const int number = first_ + index + 1;
    const std::string which = "page " + std::to_string(number);
    if (!TIFFSetDirectory(tif, static_cast<tdir_t>(number - 1))) {
      throw TDocumentRefused(which + " cannot be read: " + file_.Problems());
    }
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if (width == 0 || rows == 0 || static_cast<std::uint64_t>(width) * rows > kMostPixels) {
      throw TDocumentRefused(which + " (" + std::to_string(width) + " x " + std::to_string(rows) +
                             " pixels) cannot be fitted to a fax page");
    }
    const double yDpi = Dpi(tif, TIFFTAG_YRESOLUTION);
    const bool bilevel = IsBilevelPage(file_) && (photometric == PHOTOMETRIC_MINISWHITE ||
                                                  photometric == PHOTOMETRIC_MINISBLACK);
    if (bilevel && width == kFaxWidth) return FaxPage(which, yDpi, format);
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(width) * rows);
    if (TIFFReadRGBAImageOriented(tif, width, rows, rgba.data(), ORIENTATION_TOPLEFT, 0) != 1) {
      throw TDocumentRefused(which + " cannot be read: " + file_.Problems());
    }
    TGrayImage image(static_cast<int>(width), static_cast<int>(rows));
    image.xDpi = Dpi(tif, TIFFTAG_XRESOLUTION);
    image.yDpi = yDpi;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      const std::uint32_t p = rgba[i];
      const double a = TIFFGetA(p) / 255.0;
      const double grey = 0.299 * TIFFGetR(p) + 0.587 * TIFFGetG(p) + 0.114 * TIFFGetB(p);
      image.pixels[i] = static_cast<std::uint8_t>(std::lround(grey * a + 255 * (1 - a)));
    }
    return ToBilevel(FitToFax(image, format), tone);
  }

 private:
  zqv::TBilevelPage FaxPage(const std::string& which, double yDpi, const TFaxFormat& format) const {
    zqv::TBilevelPage page = ReadBilevelPage(file_, which);
    // A page of 98 lines an inch (or one that does not say) sent fine has each line twice.
    const bool fine = yDpi > 147;
    if (fine && !format.fine) page = zqv::MergeRowPairs(page);
    if (!fine && format.fine) page = zqv::DoubleRows(page);
    return page;
  }

  TMemoryTiff file_;
  int first_ = 0;
  int count_ = 0;
};

}  // namespace

std::unique_ptr<TDocument> OpenTiff(const std::string& file, const TPageRange& range) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  try {
    auto document = std::make_unique<TTiffDocument>(std::move(bytes), range);
    if (document->Pages() == 0) throw TDocumentRefused("the TIFF holds no page in the range");
    return document;
  } catch (const TDocumentRefused&) {
    throw;
  } catch (const std::exception& e) {
    throw TDocumentRefused(std::string("not a TIFF libtiff can read: ") + e.what());
  }
}

}  // namespace zqv::document
