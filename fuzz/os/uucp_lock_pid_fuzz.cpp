// The PID in a UUCP lock file from arbitrary bytes: always within the kernel's range; ASCII
// digits read as their number whatever blanks stand around them; and every PID in that range
// reads back from each form lock programs write (ASCII as "%10d\n" or plainly, or a binary int).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "zqv/os/posix/uucp_lock_pid.h"

namespace {

using zqv::kUucpLockPidCeiling;
using zqv::UucpLockPid;
using zqv::fuzz::Require;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string Binary(std::int32_t pid) {
  std::string text(sizeof pid, '\0');
  std::memcpy(text.data(), &pid, sizeof pid);
  return text;
}

// The text's number when it is blanks, decimal digits, then nothing or a blank and anything.
std::optional<unsigned long long> DigitsOf(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const std::size_t first = at;
  unsigned long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (value > kUucpLockPidCeiling) continue;  // far past the range already
    value = value * 10 + static_cast<unsigned>(text[at] - '0');
  }
  if (at == first || (at < text.size() && !IsBlank(text[at]))) return std::nullopt;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto pid = UucpLockPid(text);
  if (pid) Require(*pid >= 1 && *pid <= kUucpLockPidCeiling);

  // Apart from a four-byte file, which may be a binary PID, the text is read as digits only.
  if (size != sizeof(std::int32_t)) {
    const auto digits = DigitsOf(text);
    const bool inRange = digits && *digits >= 1 && *digits <= kUucpLockPidCeiling;
    Require(pid.has_value() == inRange);
    if (pid) Require(static_cast<unsigned long long>(*pid) == *digits);
  }

  // Any PID in the range, from the first bytes, in each form a lock holder writes.
  if (size >= sizeof(std::uint32_t)) {
    std::uint32_t raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    const auto wanted = static_cast<long>(raw % kUucpLockPidCeiling) + 1;
    char ascii[16];
    std::snprintf(ascii, sizeof ascii, "%10ld\n", wanted);
    Require(UucpLockPid(ascii) == wanted);
    Require(UucpLockPid(std::to_string(wanted)) == wanted);
    Require(UucpLockPid(std::to_string(wanted) + "\n") == wanted);
    Require(UucpLockPid(Binary(static_cast<std::int32_t>(wanted))) == wanted);
  }
  return 0;
}
