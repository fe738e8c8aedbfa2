#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "zqv/base/memory_stream.h"
#include "zqv/os/win32/handle.h"

namespace zqv {

namespace {

// File names are UTF-8; the system takes them as UTF-16.
std::wstring Wide(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

}  // namespace

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  const std::string quoted = "\"" + fileName + "\"";
  const win32::Handle file(CreateFileW(Wide(fileName).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw EFOpenError("Cannot open file " + quoted);
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) throw EFOpenError("Not a regular file: " + quoted);
  LARGE_INTEGER fileSize{};
  if (!GetFileSizeEx(file.Get(), &fileSize)) throw EFOpenError("Cannot read file " + quoted);
  const auto tooLarge = [&](std::uint64_t size) {
    return EFileTooLarge("File " + quoted + " is too large: " + std::to_string(size) +
                         " bytes, the limit is " + std::to_string(kMaxFileSize) + " (" +
                         std::to_string(kMaxFileSize >> 20) + " MiB)");
  };
  const auto size = static_cast<std::uint64_t>(fileSize.QuadPart);
  if (size > kMaxFileSize) throw tooLarge(size);

  // The file may change while it is read: read to its end, but never past the limit.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  std::size_t total = 0;
  for (;;) {
    if (total == bytes.size()) {
      if (total > kMaxFileSize) throw tooLarge(total);
      bytes.resize(std::min(kMaxFileSize + 1, total * 2 + 4096));
    }
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - total, 1u << 30));
    if (!ReadFile(file.Get(), bytes.data() + total, want, &got, nullptr)) {
      throw EFOpenError("Cannot read file " + quoted);
    }
    if (got == 0) break;
    total += got;
  }
  if (total > kMaxFileSize) throw tooLarge(total);
  bytes.resize(total);
  data_ = std::move(bytes);
  position_ = 0;
}

}  // namespace zqv
