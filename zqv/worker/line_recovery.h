#pragma once

namespace zqv {

// Why a request failed when the modem stopped answering under it: two commands in a row had
// no answer, and the line is being brought back (a line notice follows).
inline constexpr const char* kLineDownText =
    "The modem stopped answering (two commands in a row had no answer); the line is being "
    "reset";

}  // namespace zqv
