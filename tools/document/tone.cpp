#include "tools/document/tone.h"

#include <algorithm>
#include <vector>

namespace zqv::document {

namespace {
constexpr int kMiddle = 128;
}  // namespace

bool LooksLikePhoto(const TGrayImage& image) {
  // Text and line art, even smoothed, are mostly paper and ink: few pixels lie between.
  std::size_t between = 0;
  for (const std::uint8_t p : image.pixels) between += p > 48 && p < 208 ? 1 : 0;
  return between * 5 > image.pixels.size();
}

zqv::TBilevelPage ToBilevel(const TGrayImage& image, TTone tone) {
  zqv::TBilevelPage page(image.width, image.rows);
  if (tone == TTone::Auto) tone = LooksLikePhoto(image) ? TTone::Dither : TTone::Threshold;
  if (tone == TTone::Threshold) {
    for (int y = 0; y < image.rows; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (image.At(x, y) < kMiddle) page.SetBlack(x, y);
      }
    }
    return page;
  }
  // The error of each pixel goes on to those right of it and below, in sixteenths.
  std::vector<int> line(static_cast<std::size_t>(image.width) + 2, 0);
  std::vector<int> next(line.size(), 0);
  for (int y = 0; y < image.rows; ++y) {
    std::fill(next.begin(), next.end(), 0);
    for (int x = 0; x < image.width; ++x) {
      const int want = image.At(x, y) + line[static_cast<std::size_t>(x) + 1] / 16;
      // The leftmost pixel stays paper: a line that began black with every pixel a run of its
      // own would need one run more than some decoders (libtiff's) hold.
      const int got = want < kMiddle && x > 0 ? 0 : 255;
      if (got == 0) page.SetBlack(x, y);
      const int error = want - got;
      line[static_cast<std::size_t>(x) + 2] += error * 7;
      next[static_cast<std::size_t>(x)] += error * 3;
      next[static_cast<std::size_t>(x) + 1] += error * 5;
      next[static_cast<std::size_t>(x) + 2] += error * 1;
    }
    std::swap(line, next);
  }
  return page;
}

}  // namespace zqv::document
