#pragma once

#include <string>
#include <string_view>

namespace zqv::cli {

// The text as valid UTF-8: well-formed sequences kept, each byte that starts no valid sequence
// (a stray continuation, an overlong form, a surrogate, past U+10FFFF, cut short) replaced by
// U+FFFD. Caller ID names come as whatever bytes the line sent.
std::string ValidUtf8(std::string_view text);

}  // namespace zqv::cli
