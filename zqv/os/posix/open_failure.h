#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "zqv/os/posix/uucp_lock.h"

namespace zqv::posix {

// Texts that say why a port did not open, each starting with the device its name led to, so
// that a user sees which file to look at and what to do about it.

// The name is not COMn and the ports directory has no entry of that name.
std::string NameLeadsNowhere(const std::string& portName);
// Opening `path`, where portName led, failed with `error` (an errno value).
std::string SystemReason(const std::string& portName, const std::filesystem::path& path, int error);
// `path` opened, but it is no terminal device: `mode` says what it is.
std::string NotSerial(const std::filesystem::path& path, mode_t mode);
// A live UUCP lock guards the device.
std::string Locked(const std::filesystem::path& path, const TUucpLock::THolder& holder);
// Another program holds the device exclusive (TIOCEXCL or flock).
std::string HeldExclusive(const std::filesystem::path& path);

}  // namespace zqv::posix
