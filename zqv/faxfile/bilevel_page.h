#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zqv {

// A black and white page: rows of packed pixels, the leftmost pixel in a byte's high bit, 1 for
// black.
class TBilevelPage {
 public:
  TBilevelPage() = default;
  TBilevelPage(int width, int rows)
      : width_(width), rows_(rows), bits_(RowBytes() * static_cast<std::size_t>(rows)) {}

  int Width() const { return width_; }
  int Rows() const { return rows_; }
  std::size_t RowBytes() const { return (static_cast<std::size_t>(width_) + 7) / 8; }

  std::uint8_t* Row(int y) { return bits_.data() + RowBytes() * static_cast<std::size_t>(y); }
  const std::uint8_t* Row(int y) const {
    return bits_.data() + RowBytes() * static_cast<std::size_t>(y);
  }

  // Pixels outside the page are ignored, so that drawings may run over its edge.
  void SetBlack(int x, int y) {
    if (x >= 0 && x < width_ && y >= 0 && y < rows_) {
      Row(y)[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
  }
  bool IsBlack(int x, int y) const { return (Row(y)[x / 8] & (0x80u >> (x % 8))) != 0; }

  void FillRect(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) SetBlack(x, y);
    }
  }

  // Adds rows of white at the bottom, or drops rows from it.
  void Resize(int rows) {
    rows_ = rows;
    bits_.resize(RowBytes() * static_cast<std::size_t>(rows));
  }

  bool operator==(const TBilevelPage&) const = default;

 private:
  int width_ = 0;
  int rows_ = 0;
  std::vector<std::uint8_t> bits_;
};

}  // namespace zqv
