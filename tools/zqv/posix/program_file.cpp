#include <system_error>

#include "tools/zqv/samples_folder.h"

namespace zqv::cli {

std::filesystem::path ProgramFile() {
  std::error_code ec;
  auto file = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : file;
}

}  // namespace zqv::cli
