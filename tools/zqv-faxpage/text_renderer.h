#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "page_bitmap.h"

namespace zqv::faxpage {

// Draws text in black onto a page with a TrueType font, rendered without grey levels.
class TTextRenderer {
 public:
  // Throws std::runtime_error when FreeType or the font cannot be loaded.
  TTextRenderer(const std::string& fontFile, int pixelHeight);
  ~TTextRenderer();
  TTextRenderer(const TTextRenderer&) = delete;
  TTextRenderer& operator=(const TTextRenderer&) = delete;

  // Height of one line of text in rows.
  int LineHeight() const;

  // Draws one line whose top edge is at row `top`; returns the row below it.
  int Draw(TPageBitmap& page, int left, int top, std::string_view text) const;

 private:
  struct TFont;
  std::unique_ptr<TFont> FFont;
};

}  // namespace zqv::faxpage
