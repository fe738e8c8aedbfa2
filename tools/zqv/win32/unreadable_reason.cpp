#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tools/zqv/media_files.h"
#include "zqv/zqv.h"

namespace zqv::cli {

std::optional<std::string> UnreadableReason(const std::string& name) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(name, ec);
  if (ec) return ec.message();
  if (std::filesystem::is_directory(status)) return "it is a folder";
  // The component skips these without a word, as it does a missing file.
  if (!std::filesystem::is_regular_file(status)) return "it is not a regular file";
  const std::uintmax_t size = std::filesystem::file_size(name, ec);
  if (ec) return ec.message();
  if (size > zqv::TMemoryStream::kMaxFileSize) {
    return "it is larger than " + std::to_string(zqv::TMemoryStream::kMaxFileSize >> 20) +
           " MiB, the most a file may hold";
  }
  if (!std::ifstream(name, std::ios::binary)) return "it cannot be opened for reading";
  return std::nullopt;
}

}  // namespace zqv::cli
