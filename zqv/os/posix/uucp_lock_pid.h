#pragma once

#include <optional>
#include <string_view>

namespace zqv {

// The kernel's ceiling for PIDs (PID_MAX_LIMIT).
inline constexpr long kUucpLockPidCeiling = 4L * 1024 * 1024;

// The PID the text of a UUCP lock file names, if it names one: ASCII digits (blanks around them,
// a newline after), or a 4-byte binary int in the host's byte order. Always in 1..the ceiling.
std::optional<long> UucpLockPid(std::string_view text);

}  // namespace zqv
