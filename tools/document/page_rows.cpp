#include "tools/document/page_rows.h"

#include <cstring>

namespace zqv::document {

zqv::TBilevelPage HalveRows(const zqv::TBilevelPage& page) {
  zqv::TBilevelPage half(page.Width(), (page.Rows() + 1) / 2);
  for (int y = 0; y < half.Rows(); ++y) {
    std::uint8_t* out = half.Row(y);
    std::memcpy(out, page.Row(2 * y), page.RowBytes());
    if (2 * y + 1 < page.Rows()) {
      const std::uint8_t* second = page.Row(2 * y + 1);
      for (std::size_t i = 0; i < page.RowBytes(); ++i) out[i] |= second[i];
    }
  }
  return half;
}

zqv::TBilevelPage DoubleRows(const zqv::TBilevelPage& page) {
  zqv::TBilevelPage twice(page.Width(), page.Rows() * 2);
  for (int y = 0; y < page.Rows(); ++y) {
    std::memcpy(twice.Row(2 * y), page.Row(y), page.RowBytes());
    std::memcpy(twice.Row(2 * y + 1), page.Row(y), page.RowBytes());
  }
  return twice;
}

}  // namespace zqv::document
