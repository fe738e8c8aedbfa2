#include "tools/document/fitting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/document/document_refused.h"

namespace zqv::document {

namespace {

// The grey of the box of source pixels [x0, x1) x [y0, y1), each in fractions of a pixel.
double BoxAverage(const TGrayImage& image, const std::vector<double>& columnWeights, int c0, int c1,
                  double y0, double y1) {
  double sum = 0;
  double area = 0;
  for (int y = static_cast<int>(y0); y < image.rows && y < y1; ++y) {
    const double h = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
    if (h <= 0) continue;
    for (int x = c0; x < c1; ++x) {
      const double w = columnWeights[static_cast<std::size_t>(x - c0)];
      sum += image.At(x, y) * w * h;
      area += w * h;
    }
  }
  return area > 0 ? sum / area : 255;
}

}  // namespace

TGrayImage FitToFax(const TGrayImage& image, const TFaxFormat& format) {
  if (image.width <= 0 || image.rows <= 0) throw TDocumentRefused("the picture is empty");
  const double yDpi = FaxYDpi(format);
  // The picture's size in inches, as its file gives it or across the paper.
  // The fax line is a little wider than A4 and a little narrower than Letter.
  const double paperWidth = kFaxWidth / kFaxXDpi;
  const double xDpi = image.xDpi > 0 ? image.xDpi : image.width / paperWidth;
  const double ySourceDpi = image.yDpi > 0 ? image.yDpi : xDpi;
  double widthInches = image.width / xDpi;
  double lengthInches = image.rows / ySourceDpi;
  const double shrink =
      std::min({1.0, paperWidth / widthInches, PaperLengthInches(format.paper) / lengthInches});
  widthInches *= shrink;
  lengthInches *= shrink;
  const int width = std::min(kFaxWidth, static_cast<int>(std::lround(widthInches * kFaxXDpi)));
  const int rows = std::min(PageRows(format), static_cast<int>(std::lround(lengthInches * yDpi)));
  if (width < 1 || rows < 1) {
    throw TDocumentRefused("the picture (" + std::to_string(image.width) + " x " +
                           std::to_string(image.rows) +
                           " pixels) cannot be fitted to a fax page: nothing of it would be left");
  }
  TGrayImage out(kFaxWidth, rows);
  out.xDpi = kFaxXDpi;
  out.yDpi = yDpi;
  const int left = (kFaxWidth - width) / 2;
  const double sx = static_cast<double>(image.width) / width;
  const double sy = static_cast<double>(image.rows) / rows;
  for (int x = 0; x < width; ++x) {
    const double x0 = x * sx;
    const double x1 = (x + 1) * sx;
    const int c0 = static_cast<int>(x0);
    const int c1 = std::min(image.width, static_cast<int>(std::ceil(x1)));
    std::vector<double> weights;
    for (int c = c0; c < c1; ++c) {
      weights.push_back(std::min<double>(c + 1, x1) - std::max<double>(c, x0));
    }
    for (int y = 0; y < rows; ++y) {
      const double grey = BoxAverage(image, weights, c0, c1, y * sy, (y + 1) * sy);
      out.At(left + x, y) = static_cast<std::uint8_t>(std::lround(grey));
    }
  }
  return out;
}

}  // namespace zqv::document
