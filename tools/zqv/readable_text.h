#pragma once

#include <string>
#include <string_view>

namespace zqv::cli {

// Modem bytes as a line of text: control characters by their ASCII names ("<CR><LF>"),
// bytes above 126 as "<xHH>".
std::string Readable(std::string_view bytes);

}  // namespace zqv::cli
