#pragma once

#include <windows.h>

#include <string>

namespace zqv::win32 {

// The system's own words for an error code, without the line break it ends with.
std::string SystemMessage(DWORD error);

}  // namespace zqv::win32
