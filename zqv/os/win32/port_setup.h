#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace zqv::win32 {

// Sets an opened port up for the link: its queue sizes, reads that end at once with what has
// arrived and writes without a limit (the write thread keeps its own), and the comm events the
// waits look for. Nothing when all was taken; otherwise the call that failed and why.
std::optional<std::string> SetUpPort(HANDLE port, DWORD queueSize);

}  // namespace zqv::win32
