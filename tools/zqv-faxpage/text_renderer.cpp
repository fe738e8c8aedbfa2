#include "text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>
#include <type_traits>

namespace zqv::faxpage {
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

int TTextRenderer::LineHeight() const {
  return static_cast<int>(FFont->Face->size->metrics.height >> 6);
}

int TTextRenderer::Draw(TPageBitmap& page, int left, int top, std::string_view text) const {
  FT_Face face = FFont->Face.get();
  const int baseline = top + static_cast<int>(face->size->metrics.ascender >> 6);
  int pen = left;
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_TARGET_MONO) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
      throw std::runtime_error(std::string("cannot render character ") + static_cast<char>(c));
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

}  // namespace zqv::faxpage
