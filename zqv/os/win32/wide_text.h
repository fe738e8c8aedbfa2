#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

namespace zqv::win32 {

// File names are UTF-8; the system takes them as UTF-16.
inline std::wstring Wide(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

}  // namespace zqv::win32
