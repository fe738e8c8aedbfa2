#include "zqv/os/read_within_limit.h"

#include <algorithm>

#include "zqv/base/memory_stream.h"

namespace zqv {

std::vector<std::uint8_t> ReadWithinLimit(const std::string& quoted, std::uint64_t size,
                                          const TReadSome& readSome) {
  constexpr std::size_t kLimit = TMemoryStream::kMaxFileSize;
  const auto tooLarge = [&](std::uint64_t bytes) {
    return EFileTooLarge("File " + quoted + " is too large: " + std::to_string(bytes) +
                         " bytes, the limit is " + std::to_string(kLimit) + " (" +
                         std::to_string(kLimit >> 20) + " MiB)");
  };
  if (size > kLimit) throw tooLarge(size);

  // Room for a byte more than the size: a file that has not grown ends without a resize.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  std::size_t total = 0;
  for (;;) {
    if (total == bytes.size()) {
      if (total > kLimit) throw tooLarge(total);
      bytes.resize(std::min(kLimit + 1, total * 2 + 4096));
    }
    const std::size_t n = readSome(bytes.data() + total, bytes.size() - total);
    if (n == 0) break;
    total += n;
  }
  if (total > kLimit) throw tooLarge(total);
  bytes.resize(total);
  return bytes;
}

}  // namespace zqv
