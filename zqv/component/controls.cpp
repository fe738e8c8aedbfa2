#include "zqv/component/controls.h"

#include <algorithm>

namespace zqv {

void TCanvas::Resize(std::int32_t width, std::int32_t height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0xFFFFFFu);
}

void TCanvas::Draw(std::int32_t x, std::int32_t y, const TBitmap& picture) {
  for (std::int32_t row = 0; row < picture.Height(); ++row) {
    for (std::int32_t col = 0; col < picture.Width(); ++col) {
      const std::int32_t cx = x + col;
      const std::int32_t cy = y + row;
      if (cx < 0 || cy < 0 || cx >= width_ || cy >= height_) continue;
      pixels_[static_cast<std::size_t>(cy * width_ + cx)] = picture.Pixel(col, row);
    }
  }
}

TCustomControl::TCustomControl(TComponent* owner) : TComponent(owner) {}

void TCustomControl::SetWidth(std::int32_t width) {
  width_ = width;
  canvas_.Resize(width_, height_);
}

void TCustomControl::SetHeight(std::int32_t height) {
  height_ = height;
  canvas_.Resize(width_, height_);
}

}  // namespace zqv
