#include "test/dialog_font.h"

#include <QStringList>

QFont DialogFont() {
  // The condensed face (fonts-dejavu-extra) is near MS Sans Serif's widths, so every caption
  // fits the layout's sizes; plain DejaVu Sans (fonts-dejavu-core) runs about 15% wider.
  QFont::insertSubstitutions("MS Sans Serif", {"DejaVu Sans Condensed", "DejaVu Sans"});
  QFont font("MS Sans Serif");
  // The layout file stores point sizes only; the form is designed for 11 pixels.
  font.setPixelSize(11);
  return font;
}
