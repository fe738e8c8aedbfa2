#include "tools/audio/staged_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/audio/tool_error.h"

namespace zqv::audio {
namespace {

// The mode the target keeps, or that a new file gets; a temporary file starts with 0600.
mode_t TargetMode(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TStagedOutput::TStagedOutput(std::string path) : target_(std::move(path)) {
  const std::filesystem::path target(target_);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw TToolError(target_ + ": cannot be written: " + std::strerror(errno));
  const bool moded = fchmod(fd, TargetMode(target_)) == 0;
  const int error = errno;
  close(fd);
  staged_ = pattern;
  if (!moded) {
    std::remove(staged_.c_str());
    throw TToolError(target_ + ": cannot be written: " + std::strerror(error));
  }
}

TStagedOutput::~TStagedOutput() {
  if (!committed_) std::remove(staged_.c_str());
}

void TStagedOutput::Commit() {
  if (std::rename(staged_.c_str(), target_.c_str()) != 0) {
    throw TToolError(target_ + ": cannot be written: " + std::strerror(errno));
  }
  committed_ = true;
}

}  // namespace zqv::audio
