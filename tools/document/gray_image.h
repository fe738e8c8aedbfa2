#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zqv::document {

// A picture in grey levels, 0 black to 255 white, and the dots an inch it was made for (0 when
// its file does not say).
struct TGrayImage {
  int width = 0;
  int rows = 0;
  double xDpi = 0;
  double yDpi = 0;
  std::vector<std::uint8_t> pixels;  // rows after one another, left to right

  TGrayImage() = default;
  TGrayImage(int w, int r, std::uint8_t fill = 255)
      : width(w),
        rows(r),
        pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(r), fill) {}
  std::uint8_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

}  // namespace zqv::document
