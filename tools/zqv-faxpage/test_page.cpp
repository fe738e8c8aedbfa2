#include "test_page.h"

#include <array>
#include <string_view>

#include "tools/document/text_renderer.h"

namespace zqv::faxpage {
namespace {

constexpr int PageRows = 560;  // about 72 mm at 196 lines an inch
constexpr int Frame = 48;      // distance of the frame from the page's edges
constexpr int FrameLine = 4;
constexpr int Margin = 112;  // left edge of the text
constexpr int TitleHeight = 96;
constexpr int TextHeight = 40;

constexpr std::array<std::string_view, 5> TextLines = {
    "Fax service class 2.0 sample page",
    "One-dimensional T.4 (Modified Huffman) coding",
    "Fine resolution: 204 x 196 dots an inch, 1728 pixels a line",
    "The quick brown fox jumps over the lazy dog.",
    "0123456789 +-=/()[]<>.,:;!?",
};

}  // namespace

TPageBitmap ComposeTestPage(const std::string& fontDir) {
  TPageBitmap page(PageWidth, PageRows);
  const int right = PageWidth - Frame;
  const int bottom = PageRows - Frame;
  page.FillRect(Frame, Frame, right, Frame + FrameLine);
  page.FillRect(Frame, bottom - FrameLine, right, bottom);
  page.FillRect(Frame, Frame, Frame + FrameLine, bottom);
  page.FillRect(right - FrameLine, Frame, right, bottom);

  const zqv::document::TTextRenderer title(fontDir + "/DejaVuSans-Bold.ttf", TitleHeight);
  int y = title.Draw(page, Margin, Frame + 24, "ZQV test page");
  page.FillRect(Margin, y + 4, right - Margin + Frame, y + 4 + FrameLine);
  y += 28;

  const zqv::document::TTextRenderer text(fontDir + "/DejaVuSans.ttf", TextHeight);
  for (std::string_view line : TextLines) {
    y = text.Draw(page, Margin, y, line);
  }
  return page;
}

}  // namespace zqv::faxpage
