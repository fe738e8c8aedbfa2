#include "zqv/base/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zqv {
namespace {

TEST(PrintableText, NamesEveryByteThatATerminalWouldActOn) {
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"5551234", "5551234"},
      {"\r\nOK\r\n", "<CR><LF>OK<CR><LF>"},
      {std::string("\0\x1f", 2), "<NUL><US>"},
      // A title change and a screen wipe.
      {"\x1b]0;owned\x07\x1b[2J", "<ESC>]0;owned<BEL><ESC>[2J"},
      {"\x7f", "<DEL>"},
      // Not UTF-8, and UTF-8 alike: nothing above 126 goes out raw (C1 controls hide there).
      {"\xff\xfe\x80", "<xFF><xFE><x80>"},
      {"\xc2\x9b", "<xC2><x9B>"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableText(c.bytes), c.text) << c.text;
}

TEST(PrintableText, LeavesNoByteOutsidePrintableAscii) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const char c : PrintableText(all)) {
    EXPECT_GE(c, 0x20);
    EXPECT_LT(c, 0x7f);
  }
}

}  // namespace
}  // namespace zqv
