#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "tools/zqv/media_files.h"
#include "zqv/zqv.h"

namespace zqv::cli {

std::optional<std::string> UnreadableReason(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  ::close(fd);
  if (!known) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  // The component skips these without a word, as it does a missing file.
  if (!S_ISREG(info.st_mode)) return "it is not a regular file";
  if (static_cast<std::uint64_t>(info.st_size) > zqv::TMemoryStream::kMaxFileSize) {
    return "it is larger than " + std::to_string(zqv::TMemoryStream::kMaxFileSize >> 20) +
           " MiB, the most a file may hold";
  }
  return std::nullopt;
}

}  // namespace zqv::cli
