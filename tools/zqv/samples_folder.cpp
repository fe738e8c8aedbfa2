#include "tools/zqv/samples_folder.h"

#include <system_error>

namespace zqv::cli {

std::filesystem::path SamplesFolder() {
  const std::filesystem::path program = ProgramFile();
  if (!program.empty()) {
    const auto installed = program.parent_path() / ".." / "share" / "zqv" / "samples";
    std::error_code ec;
    if (std::filesystem::is_directory(installed, ec)) return installed.lexically_normal();
  }
  return ZQV_SAMPLES_DIR;
}

}  // namespace zqv::cli
