#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "zqv/base/memory_stream.h"
#include "zqv/os/read_within_limit.h"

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
  std::vector<std::uint8_t> bytes =
      ReadWithinLimit(quoted, static_cast<std::uint64_t>(info.st_size),
                      [&](std::uint8_t* buffer, std::size_t count) -> std::size_t {
                        for (;;) {
                          const ssize_t n = read(file.Get(), buffer, count);
                          if (n >= 0) return static_cast<std::size_t>(n);
                          if (errno != EINTR) throw EFOpenError("Cannot read file " + quoted);
                        }
                      });
  data_ = std::move(bytes);
  position_ = 0;
}

}  // namespace zqv
