#include "tools/document/fax_format.h"

#include <cmath>

namespace zqv::document {

double PaperWidthInches(TPaper paper) {
  return paper == TPaper::A4 ? 210 / 25.4 : 8.5;
}
double PaperLengthInches(TPaper paper) {
  return paper == TPaper::A4 ? 297 / 25.4 : 11;
}

int PageRows(const TFaxFormat& format) {
  return static_cast<int>(std::lround(PaperLengthInches(format.paper) * FaxYDpi(format)));
}

}  // namespace zqv::document
