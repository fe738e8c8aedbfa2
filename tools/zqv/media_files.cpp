#include "tools/zqv/media_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "tools/zqv/progress.h"
#include "tools/zqv/steps.h"
#include "zqv/base/memory_stream.h"
#include "zqv/voicefile/voice_file.h"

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

std::string ResolveInFolder(const std::string& files, const std::filesystem::path& folder) {
  std::string resolved;
  for (const std::string& name : SplitFileList(files)) {
    std::error_code ec;
    std::string use = name;
    if (!std::filesystem::exists(name, ec) && std::filesystem::is_regular_file(folder / name, ec)) {
      use = (folder / name).string();
    }
    if (!resolved.empty()) resolved += ',';
    resolved += use;
  }
  return resolved;
}

std::chrono::milliseconds VoiceFilesLength(const std::string& files,
                                           std::vector<std::string>* unconvertible) {
  std::int64_t bytes = 0;
  for (const std::string& name : SplitFileList(files)) {
    try {
      zqv::TMemoryStream copy;
      copy.LoadFromFile(name);
      copy.Seek(0, zqv::TSeekOrigin::Beginning);
      if (zqv::PrepareVoiceFile(copy) != 0 && unconvertible) unconvertible->push_back(name);
      bytes += static_cast<std::int64_t>(copy.Size());
    } catch (const std::exception&) {
      // An unreadable file is reported before the call; it adds nothing here.
    }
  }
  return VoiceLength(bytes);
}

std::chrono::milliseconds FaxFilesLength(const std::string& files) {
  std::int64_t bytes = 0;
  for (const std::string& name : SplitFileList(files)) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(name, ec);
    if (!ec) bytes += static_cast<std::int64_t>(size);
  }
  return FaxLength(bytes);
}

}  // namespace zqv::cli
