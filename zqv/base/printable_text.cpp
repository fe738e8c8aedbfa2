#include "zqv/base/printable_text.h"

#include <array>

namespace zqv {

std::string PrintableText(std::string_view bytes) {
  static constexpr std::array<const char*, 32> kNames = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < kNames.size()) {
      text += '<';
      text += kNames[byte];
      text += '>';
    } else if (byte == 0x7f) {
      text += "<DEL>";
    } else if (byte > 0x7f) {
      text += "<x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xf];
      text += '>';
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace zqv
