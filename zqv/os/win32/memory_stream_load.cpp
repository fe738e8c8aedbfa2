#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "zqv/base/memory_stream.h"
#include "zqv/os/read_within_limit.h"
#include "zqv/os/win32/handle.h"
#include "zqv/os/win32/wide_text.h"

namespace zqv {

namespace {

using win32::Wide;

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
  std::vector<std::uint8_t> bytes = ReadWithinLimit(
      quoted, static_cast<std::uint64_t>(fileSize.QuadPart),
      [&](std::uint8_t* buffer, std::size_t count) -> std::size_t {
        // One ReadFile takes a DWORD count.
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        if (!ReadFile(file.Get(), buffer, want, &got, nullptr)) {
          throw EFOpenError("Cannot read file " + quoted);
        }
        return got;
      });
  data_ = std::move(bytes);
  position_ = 0;
}

}  // namespace zqv
