// The MH decoder on arbitrary page data: the first byte picks the bit order and the page
// width, the rest is the data. What it decodes has the width asked for and one row for each
// coded line, and codes back to data that decodes to the same page.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>

#include "fuzz/require.h"
#include "tools/zqv-faxpage/mh_codec.h"

using zqv::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zqv::faxpage;
  if (size < 1) return 0;
  static constexpr int kWidths[] = {1728, 2048, 2432, 1, 7, 8, 9, 64, 100, 215, 1727, 1729};
  const TMhFormat format{(data[0] & 0x80) != 0};
  const int width = kWidths[(data[0] & 0x7f) % std::size(kWidths)];
  const std::span<const std::uint8_t> page_data(data + 1, size - 1);
  std::optional<TPageBitmap> page;
  try {
    page.emplace(DecodeMh(page_data, width, format));
  } catch (const std::runtime_error&) {
    return 0;  // data libtiff refuses is reported, not decoded
  }
  Require(page->Width() == width);
  Require(page->Rows() == CountMhLines(page_data, format));
  Require(DecodeMh(EncodeMh(*page, format), width, format) == *page);
  return 0;
}
