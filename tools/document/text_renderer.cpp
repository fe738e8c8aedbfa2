#include "tools/document/text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>
#include <type_traits>

namespace zqv::document {
namespace {

struct TLibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct TFaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

using TLibrary = std::unique_ptr<std::remove_pointer_t<FT_Library>, TLibraryDeleter>;
using TFace = std::unique_ptr<std::remove_pointer_t<FT_Face>, TFaceDeleter>;

}  // namespace

char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  const int more = lead < 0x80                   ? 0
                   : lead >= 0xF0 && lead < 0xF8 ? 3
                   : lead >= 0xE0                ? 2
                   : lead >= 0xC2                ? 1
                                                 : -1;
  if (more < 0 || (more == 2 && lead >= 0xF0)) return 0xFFFD;
  char32_t c = more == 0 ? lead : lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return c;
}

struct TTextRenderer::TFont {
  TLibrary Library;
  TFace Face;  // after the library, so it is released before it
};

TTextRenderer::TTextRenderer(const std::string& fontFile, int pixelHeight)
    : FFont(std::make_unique<TFont>()) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    throw std::runtime_error("FreeType cannot start");
  }
  FFont->Library.reset(library);
  FT_Face face = nullptr;
  if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) {
    throw std::runtime_error("cannot load font " + fontFile);
  }
  FFont->Face.reset(face);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
    throw std::runtime_error("font " + fontFile + " has no size " + std::to_string(pixelHeight));
  }
}

TTextRenderer::~TTextRenderer() = default;

int TTextRenderer::Advance() const {
  FT_Face face = FFont->Face.get();
  if (FT_Load_Char(face, 'M', FT_LOAD_TARGET_MONO) != 0) return 0;
  return static_cast<int>(face->glyph->advance.x >> 6);
}

int TTextRenderer::LineHeight() const {
  return static_cast<int>(FFont->Face->size->metrics.height >> 6);
}

int TTextRenderer::Draw(zqv::TBilevelPage& page, int left, int top, std::string_view text) const {
  FT_Face face = FFont->Face.get();
  const int baseline = top + static_cast<int>(face->size->metrics.ascender >> 6);
  int pen = left;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = NextCodePoint(text, at);
    if (FT_Load_Char(face, c, FT_LOAD_TARGET_MONO) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
      throw std::runtime_error("cannot render character U+" + std::to_string(c));
    }
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const unsigned char* bits = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        if ((bits[col / 8] & (0x80u >> (col % 8))) != 0) {
          page.SetBlack(pen + glyph->bitmap_left + static_cast<int>(col),
                        baseline - glyph->bitmap_top + static_cast<int>(row));
        }
      }
    }
    pen += static_cast<int>(glyph->advance.x >> 6);
  }
  return top + LineHeight();
}

}  // namespace zqv::document
