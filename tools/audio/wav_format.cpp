#include "tools/audio/wav_format.h"

#include <cstring>

namespace zqv::audio {
namespace {

std::uint32_t Little32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

std::uint16_t Little16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

std::optional<WavFormat> ReadWavFormat(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  // Walk the chunks: tag, 32-bit length, body padded to an even length.
  std::size_t offset = 12;
  while (bytes.size() - offset >= 8) {
    const std::uint8_t* chunk = bytes.data() + offset;
    const std::uint64_t length = Little32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      const std::size_t body = bytes.size() - offset - 8;
      if (length < 2 || body < 2) return std::nullopt;
      WavFormat format;
      format.tag = Little16(chunk + 8);
      // A chunk too short for the rest leaves channels and rate at 0.
      if (length >= 8 && body >= 8) {
        format.channels = Little16(chunk + 10);
        format.rate = Little32(chunk + 12);
      }
      return format;
    }
    const std::uint64_t next = offset + 8 + length + (length & 1);
    if (next >= bytes.size()) break;
    offset = static_cast<std::size_t>(next);
  }
  return std::nullopt;
}

}  // namespace zqv::audio
