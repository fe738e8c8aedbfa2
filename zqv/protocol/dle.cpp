#include "zqv/protocol/dle.h"

#include <cstring>

namespace zqv {

std::size_t StuffDle(const std::uint8_t* data, std::size_t count, std::uint8_t* out) {
  // Runs without DLE are copied whole: voice data holds few DLE bytes.
  const std::uint8_t* const start = out;
  const std::uint8_t* const end = data + count;
  while (data < end) {
    if (*data == DLE) {
      *out++ = DLE;
      *out++ = DLE;
      ++data;
      continue;
    }
    const auto* dle = static_cast<const std::uint8_t*>(
        std::memchr(data, DLE, static_cast<std::size_t>(end - data)));
    const std::uint8_t* const runEnd = dle ? dle : end;
    std::memcpy(out, data, static_cast<std::size_t>(runEnd - data));
    out += runEnd - data;
    data = runEnd;
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace zqv
