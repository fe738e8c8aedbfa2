// The T.4 decoder on arbitrary page data: the first byte picks the bit order, the coding (MH
// or MR) and the page width, the rest is the data. What it decodes has the width asked for,
// no more lines than the data holds EOLs, and codes back to data that decodes to the same
// page without a bad line.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "fuzz/require.h"
#include "zqv/faxfile/t4_coder.h"

using zqv::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr int kWidths[] = {1728, 2048, 2432, 1, 7, 8, 9, 64, 100, 215, 1727, 1729};
  zqv::T4Layout layout;
  layout.msbFirst = (data[0] & 0x80) != 0;
  layout.twoDimensional = (data[0] & 0x40) != 0;
  const int width = kWidths[(data[0] & 0x3f) % std::size(kWidths)];
  const std::string_view pageData(reinterpret_cast<const char*>(data + 1), size - 1);
  const zqv::T4Decoded decoded = zqv::DecodeT4Page(pageData, width, layout);
  Require(decoded.page.Width() == width);
  Require(decoded.used <= pageData.size());
  Require(decoded.page.Rows() <= zqv::CountT4Rows(pageData, layout) + 1);
  if (decoded.page.Rows() == 0) return 0;
  zqv::T4EncodeOptions options;
  options.layout = layout;
  options.kFactor = 1 + data[0] % 4;
  const zqv::T4Decoded again =
      zqv::DecodeT4Page(zqv::EncodeT4Page(decoded.page, options), width, layout);
  Require(again.page == decoded.page);
  Require(again.badLines == 0 && again.ended);
  return 0;
}
