#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zqv::faxpage {

// A bilevel page, rows of packed pixels, leftmost pixel in the high bit, 1 for black.
class TPageBitmap {
 public:
  TPageBitmap(int width, int rows)
      : FWidth(width), FRows(rows), FBits(RowBytes() * static_cast<std::size_t>(rows)) {}

  int Width() const { return FWidth; }
  int Rows() const { return FRows; }
  std::size_t RowBytes() const { return (static_cast<std::size_t>(FWidth) + 7) / 8; }

  std::uint8_t* Row(int y) { return FBits.data() + RowBytes() * static_cast<std::size_t>(y); }
  const std::uint8_t* Row(int y) const {
    return FBits.data() + RowBytes() * static_cast<std::size_t>(y);
  }

  // Pixels outside the page are ignored, so glyphs may run over the edge.
  void SetBlack(int x, int y) {
    if (x >= 0 && x < FWidth && y >= 0 && y < FRows) {
      Row(y)[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
  }

  bool IsBlack(int x, int y) const { return (Row(y)[x / 8] & (0x80u >> (x % 8))) != 0; }

  void FillRect(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        SetBlack(x, y);
      }
    }
  }

  bool operator==(const TPageBitmap&) const = default;

 private:
  int FWidth;
  int FRows;
  std::vector<std::uint8_t> FBits;
};

}  // namespace zqv::faxpage
