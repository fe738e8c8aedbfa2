#include "zqv/protocol/dle.h"

namespace zqv {

std::size_t StuffDle(const std::uint8_t* data, std::size_t count, std::uint8_t* out) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) {
    out[length++] = data[i];
    if (data[i] == DLE) out[length++] = DLE;
  }
  return length;
}

}  // namespace zqv
