#include <windows.h>

#include <vector>

#include "tools/zqv/samples_folder.h"

namespace zqv::cli {

std::filesystem::path ProgramFile() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) return std::filesystem::path(std::wstring(name.data(), length));
    name.resize(name.size() * 2);
  }
}

}  // namespace zqv::cli
