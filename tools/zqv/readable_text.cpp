#include "tools/zqv/readable_text.h"

#include <array>
#include <cstdio>

namespace zqv::cli {

std::string Readable(std::string_view bytes) {
  static constexpr std::array<const char*, 32> kNames = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < kNames.size()) {
      text += '<';
      text += kNames[byte];
      text += '>';
    } else if (byte == 0x7f) {
      text += "<DEL>";
    } else if (byte > 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<x%02X>", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace zqv::cli
