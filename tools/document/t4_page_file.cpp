#include "tools/document/t4_page_file.h"

#include <algorithm>

#include "tools/document/fax_format.h"
#include "zqv/tool_support.h"

namespace zqv::document {

bool LooksLikeT4Page(std::string_view bytes) {
  // A few kilobytes hold the first lines of any page; a line that is cut off at the end of
  // them is no fault.
  constexpr std::size_t kLook = 16384;
  constexpr int kLines = 4;
  const std::string_view start = bytes.substr(0, std::min(bytes.size(), kLook));
  const zqv::T4Decoded decoded = zqv::DecodeT4Page(start, kFaxWidth, {});
  if (decoded.badLines > 0) return false;
  // Data before the first EOL is skipped by the decoder: a page file begins with its EOL.
  std::size_t zeros = 0;
  while (zeros < start.size() * 8 &&
         ((static_cast<unsigned char>(start[zeros / 8]) >> (zeros % 8)) & 1) == 0) {
    ++zeros;
  }
  return zeros >= 11 && (decoded.page.Rows() >= kLines || decoded.ended) && decoded.page.Rows() > 0;
}

}  // namespace zqv::document
