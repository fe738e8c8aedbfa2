#include "zqv/faxfile/t4_recode.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zqv {
namespace {

// A few kilobytes hold the first lines of any page; a line cut off at their end is no fault.
constexpr std::size_t kLook = 16384;
constexpr int kLines = 4;
constexpr int kEolZeros = 11;
// At most one line in this many may fail in the page's own format.
constexpr int kMostBadShare = 20;

bool StartsWithEol(std::string_view data, bool msbFirst) {
  std::size_t zeros = 0;
  for (; zeros < data.size() * 8; ++zeros) {
    const auto byte = static_cast<unsigned char>(data[zeros / 8]);
    const int shift = msbFirst ? 7 - static_cast<int>(zeros % 8) : static_cast<int>(zeros % 8);
    if ((byte >> shift) & 1) break;
  }
  return zeros >= kEolZeros && zeros < data.size() * 8;
}

// Copies `count` pixels of `from`, starting at pixel `x0`, to `to` starting at `x1`.
void CopyPixels(const std::uint8_t* from, int x0, std::uint8_t* to, int x1, int count) {
  for (int i = 0; i < count; ++i) {
    const int a = x0 + i;
    if ((from[a / 8] & (0x80u >> (a % 8))) != 0) {
      const int b = x1 + i;
      to[b / 8] |= static_cast<std::uint8_t>(0x80u >> (b % 8));
    }
  }
}

}  // namespace

bool DecodesAsT4(std::string_view data, const T4PageFormat& format) {
  const std::string_view start = data.substr(0, std::min(data.size(), kLook));
  if (!StartsWithEol(start, format.layout.msbFirst)) return false;
  const T4Decoded decoded = DecodeT4Page(start, format.width, format.layout);
  const int rows = decoded.page.Rows();
  if (rows == 0 || (rows < kLines && !decoded.ended)) return false;
  // A line spoilt here and there (a page file's last line cut short, say) still tells the
  // format: in another one nearly every line fails.
  return decoded.badLines * kMostBadShare <= rows && decoded.badLines < rows;
}

std::optional<T4PageFormat> RecogniseT4Page(std::string_view data) {
  for (const int width : {1728, 2048, 2432}) {
    for (const bool msbFirst : {false, true}) {
      for (const bool twoDimensional : {false, true}) {
        const T4PageFormat format{{msbFirst, twoDimensional}, width};
        if (DecodesAsT4(data, format)) return format;
      }
    }
  }
  return std::nullopt;
}

TBilevelPage FitT4Width(const TBilevelPage& page, int width) {
  if (page.Width() == width) return page;
  TBilevelPage fitted(width, page.Rows());
  const int count = std::min(width, page.Width());
  const int from = std::max(0, (page.Width() - width) / 2);
  const int to = std::max(0, (width - page.Width()) / 2);
  for (int y = 0; y < page.Rows(); ++y) CopyPixels(page.Row(y), from, fitted.Row(y), to, count);
  return fitted;
}

TBilevelPage MergeRowPairs(const TBilevelPage& page) {
  TBilevelPage merged(page.Width(), (page.Rows() + 1) / 2);
  for (int y = 0; y < merged.Rows(); ++y) {
    std::uint8_t* row = merged.Row(y);
    std::memcpy(row, page.Row(2 * y), page.RowBytes());
    if (2 * y + 1 < page.Rows()) {
      const std::uint8_t* second = page.Row(2 * y + 1);
      for (std::size_t i = 0; i < page.RowBytes(); ++i) row[i] |= second[i];
    }
  }
  return merged;
}

TBilevelPage DoubleRows(const TBilevelPage& page) {
  TBilevelPage doubled(page.Width(), page.Rows() * 2);
  for (int y = 0; y < doubled.Rows(); ++y) {
    std::memcpy(doubled.Row(y), page.Row(y / 2), page.RowBytes());
  }
  return doubled;
}

std::string EncodeForTarget(const TBilevelPage& page, const T4Target& target) {
  T4EncodeOptions options;
  options.layout = {false, target.twoDimensional};
  options.kFactor = target.fine ? 4 : 2;
  options.byteAlignedEol = true;
  options.minimumLineBits = target.minimumLineBits;
  return EncodeT4Page(page, options);
}

std::optional<std::string> RecodeT4Page(std::string_view data, const T4PageFormat& format,
                                        bool fine, const T4Target& target, std::size_t* used) {
  T4Decoded decoded = DecodeT4Page(data, format.width, format.layout);
  if (used) *used = decoded.used;
  if (decoded.page.Rows() == 0) return std::nullopt;
  TBilevelPage page = FitT4Width(decoded.page, target.width);
  if (fine && !target.fine) page = MergeRowPairs(page);
  if (!fine && target.fine) page = DoubleRows(page);
  return EncodeForTarget(page, target);
}

}  // namespace zqv
