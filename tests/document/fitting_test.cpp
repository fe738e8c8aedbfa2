#include "tools/document/fitting.h"

#include <gtest/gtest.h>

#include "tools/document/document_refused.h"
#include "tools/document/tone.h"

namespace zqv::document {
namespace {

TGrayImage Stripes(int width, int rows, double xDpi, double yDpi) {
  TGrayImage image(width, rows);
  image.xDpi = xDpi;
  image.yDpi = yDpi;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) image.At(x, y) = (x % 2 == 0) ? 0 : 255;
  }
  return image;
}

TEST(Fitting, PicturesKeepTheirSizeWhereTheyFitAndShrinkWhereNot) {
  const TFaxFormat fine{true, TPaper::A4};
  const TFaxFormat normal{false, TPaper::A4};
  const struct {
    const char* what;
    TGrayImage image;
    TFaxFormat format;
    int rows;   // fitted
    int left;   // the first column of the picture
    int width;  // its width on the line
  } cases[] = {
      {"a fax page as it is", Stripes(1728, 300, 204, 196), fine, 300, 0, 1728},
      {"half as many lines at 98", Stripes(1728, 300, 204, 196), normal, 150, 0, 1728},
      {"narrow: centred", Stripes(864, 100, 204, 196), fine, 100, 432, 864},
      {"no resolution: across the line", Stripes(3456, 200, 0, 0), fine, 96, 0, 1728},
      // 11.3 inches wide: shrunk by a quarter, its 0.65 inches of length with it.
      {"too wide at its resolution", Stripes(3400, 196, 300, 300), fine, 96, 0, 0},
      // 40 inches long at 100 dots an inch: shrunk to the paper's length, and as much narrower.
      {"too long", Stripes(800, 4000, 100, 100), fine, 2292, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TGrayImage fitted = FitToFax(c.image, c.format);
    EXPECT_EQ(fitted.width, kFaxWidth);
    EXPECT_EQ(fitted.rows, c.rows);
    if (c.width == 0) {
      // 800 x 4000 pixels at 100 dpi into 11.69 inches: 2.34 inches wide, 477 pixels; the
      // wide one across the line.
      int inked = 0;
      for (int x = 0; x < kFaxWidth; ++x) inked += fitted.At(x, 10) < 255 ? 1 : 0;
      EXPECT_NEAR(inked, c.rows == 96 ? 1728 : 477, 2);
      continue;
    }
    if (c.left > 0) {
      EXPECT_EQ(fitted.At(c.left - 1, 0), 255) << "paper beside it";
    }
    // Stripes of one pixel stay stripes at their size and turn grey where shrunk.
    const bool shrunk = c.image.width > c.width;
    EXPECT_NEAR(fitted.At(c.left, 0), shrunk ? 128 : 0, 1);
    EXPECT_NEAR(fitted.At(c.left + 1, 0), shrunk ? 128 : 255, 1);
    EXPECT_NEAR(fitted.At(c.left + c.width - 1, c.rows - 1), shrunk ? 128 : 255, 1);
  }
}

TEST(Fitting, APictureWithNothingLeftOnAPageIsRefused) {
  EXPECT_THROW(FitToFax(Stripes(1, 200000, 0, 0), {}), TDocumentRefused);
  EXPECT_THROW(FitToFax(TGrayImage(0, 10), {}), TDocumentRefused);
}

TEST(Tone, ThresholdForLineArtAndDiffusionKeepsTheGreyOfPhotos) {
  TGrayImage art(400, 100);
  art.pixels.assign(art.pixels.size(), 255);
  for (int y = 20; y < 60; ++y) {
    for (int x = 50; x < 350; ++x) art.At(x, y) = x == 50 ? 127 : 0;  // a smoothed edge
  }
  EXPECT_FALSE(LooksLikePhoto(art));
  const TBilevelPage page = ToBilevel(art, TTone::Auto);
  EXPECT_TRUE(page.IsBlack(50, 20));
  EXPECT_TRUE(page.IsBlack(349, 59));
  EXPECT_FALSE(page.IsBlack(350, 20));
  EXPECT_FALSE(page.IsBlack(100, 60));

  for (const int grey : {40, 128, 200}) {
    SCOPED_TRACE(grey);
    TGrayImage flat(400, 200, static_cast<std::uint8_t>(grey));
    EXPECT_TRUE(LooksLikePhoto(flat) || grey == 40);
    const TBilevelPage dithered = ToBilevel(flat, TTone::Dither);
    int black = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 400; ++x) black += dithered.IsBlack(x, y) ? 1 : 0;
    }
    EXPECT_NEAR(black / 80000.0, 1 - grey / 255.0, 0.02);
    // A threshold makes it all one colour.
    const TBilevelPage cut = ToBilevel(flat, TTone::Threshold);
    EXPECT_EQ(cut.IsBlack(200, 100), grey < 128);
  }
}

}  // namespace
}  // namespace zqv::document
