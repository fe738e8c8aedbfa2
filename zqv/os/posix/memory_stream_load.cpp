#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "zqv/base/memory_stream.h"
#include "zqv/os/posix/unique_fd.h"
#include "zqv/os/read_within_limit.h"

namespace zqv {
void TMemoryStream::LoadFromFile(const std::string& fileName) {
  const std::string quoted = "\"" + fileName + "\"";
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const posix::UniqueFd file(open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.Valid()) throw EFOpenError("Cannot open file " + quoted);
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
