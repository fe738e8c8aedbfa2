#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "zqv/tool_support.h"

namespace zqv::document {

// Draws text in black onto a page with a TrueType font, rendered without grey levels.
// The character that starts at `at` in UTF-8 text, `at` moved past it; U+FFFD for bytes that
// are no UTF-8.
char32_t NextCodePoint(std::string_view text, std::size_t& at);

class TTextRenderer {
 public:
  // Throws std::runtime_error when FreeType or the font cannot be loaded.
  TTextRenderer(const std::string& fontFile, int pixelHeight);
  ~TTextRenderer();
  TTextRenderer(const TTextRenderer&) = delete;
  TTextRenderer& operator=(const TTextRenderer&) = delete;

  // How far the pen moves for an M (every character, in a monospace font).
  int Advance() const;

  // Height of one line of text in rows.
  int LineHeight() const;

  // Draws one line whose top edge is at row `top`; returns the row below it.
  int Draw(zqv::TBilevelPage& page, int left, int top, std::string_view text) const;

 private:
  struct TFont;
  std::unique_ptr<TFont> FFont;
};

}  // namespace zqv::document
