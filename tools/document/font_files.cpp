#include "tools/document/font_files.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <stdexcept>

namespace zqv::document {

namespace {
struct TConfigFree {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct TPatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
}  // namespace

std::string MonospaceFontFile() {
  // A configuration of its own, so that nothing of fontconfig's stays behind.
  std::unique_ptr<FcConfig, TConfigFree> config(FcInitLoadConfigAndFonts());
  if (!config) throw std::runtime_error("fontconfig cannot start");
  std::unique_ptr<FcPattern, TPatternFree> pattern(
      FcNameParse(reinterpret_cast<const FcChar8*>("monospace:style=Regular")));
  if (!pattern) throw std::runtime_error("fontconfig cannot start");
  FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcPattern, TPatternFree> match(FcFontMatch(config.get(), pattern.get(), &result));
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
    throw std::runtime_error("fontconfig finds no monospace font");
  }
  return reinterpret_cast<const char*>(file);
}

}  // namespace zqv::document
