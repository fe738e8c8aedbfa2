#include "zqv/os/posix/uucp_lock_pid.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace zqv {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::optional<long> AsciiPid(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  long pid = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), pid);
  if (ec != std::errc() || (end != s.data() + s.size() && !IsBlank(*end))) return std::nullopt;
  return pid;
}

// Four bytes of ASCII digits, blanks or a newline always make an int above the ceiling, so a
// four-byte file holding no more than it is a binary PID.
std::optional<long> PidOf(std::string_view text) {
  if (text.size() == sizeof(std::int32_t)) {
    std::int32_t binary = 0;
    std::memcpy(&binary, text.data(), sizeof binary);
    if (binary > 0 && binary <= kUucpLockPidCeiling) return binary;
  }
  return AsciiPid(text);
}

}  // namespace

std::optional<long> UucpLockPid(std::string_view text) {
  const auto pid = PidOf(text);
  if (!pid || *pid <= 0 || *pid > kUucpLockPidCeiling) return std::nullopt;
  return pid;
}

}  // namespace zqv
