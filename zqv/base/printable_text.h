#pragma once

#include <string>
#include <string_view>

namespace zqv {

// Bytes from outside (a modem, a caller, another process) as text that is safe to print on a
// terminal: control characters by their ASCII names ("<CR><LF>", "<ESC>"), DEL as "<DEL>" and
// every byte above 126 as "<xHH>", so that no escape sequence and no byte that is not plain
// ASCII reaches the terminal raw.
std::string PrintableText(std::string_view bytes);

}  // namespace zqv
