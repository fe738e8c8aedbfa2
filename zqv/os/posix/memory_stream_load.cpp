#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "zqv/base/memory_stream.h"

namespace zqv {
namespace {

// Closes the descriptor when the load ends, however it ends.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;

  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  const std::string quoted = "\"" + fileName + "\"";
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const TFileDescriptor file(open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) throw EFOpenError("Cannot open file " + quoted);
  struct stat info {};
  if (fstat(file.Get(), &info) != 0) throw EFOpenError("Cannot read file " + quoted);
  if (!S_ISREG(info.st_mode)) throw EFOpenError("Not a regular file: " + quoted);
  const auto tooLarge = [&](std::uint64_t size) {
    return EFileTooLarge("File " + quoted + " is too large: " + std::to_string(size) +
                         " bytes, the limit is " + std::to_string(kMaxFileSize) + " (" +
                         std::to_string(kMaxFileSize >> 20) + " MiB)");
  };
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > kMaxFileSize) throw tooLarge(size);

  // The file may change while it is read: read to its end, but never past the limit.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  std::size_t total = 0;
  for (;;) {
    if (total == bytes.size()) {
      if (total > kMaxFileSize) throw tooLarge(total);
      bytes.resize(std::min(kMaxFileSize + 1, total * 2 + 4096));
    }
    const ssize_t n = read(file.Get(), bytes.data() + total, bytes.size() - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFOpenError("Cannot read file " + quoted);
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  if (total > kMaxFileSize) throw tooLarge(total);
  bytes.resize(total);
  data_ = std::move(bytes);
  position_ = 0;
}

}  // namespace zqv
