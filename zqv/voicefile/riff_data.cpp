#include <array>
#include <cstring>

#include "zqv/voicefile/stage_output.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv {
namespace {

// The "data" tag is looked for at these offsets only, without following the chunk structure.
constexpr std::size_t FirstTagOffset = 15;
constexpr std::size_t LastTagOffset = 800;

bool HasTag(TMemoryStream& stream, std::size_t offset, const char* tag) {
  std::array<char, 4> bytes{};
  stream.SetPosition(offset);
  return stream.Read(bytes.data(), bytes.size()) == bytes.size() &&
         std::memcmp(bytes.data(), tag, bytes.size()) == 0;
}

// Little-endian and signed; bytes beyond the end count as 0.
std::int32_t ReadLength(TMemoryStream& stream, std::size_t offset) {
  std::array<std::uint8_t, 4> bytes{};
  stream.SetPosition(offset);
  stream.Read(bytes.data(), bytes.size());
  const std::uint32_t value = bytes[0] | (std::uint32_t{bytes[1]} << 8) |
                              (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
  return static_cast<std::int32_t>(value);
}

}  // namespace

void ExtractRiffData(TMemoryStream& stream) {
  std::array<char, 4> header{};
  const std::size_t got = stream.Read(header.data(), header.size());
  stream.SetPosition(0);
  if (got < header.size() || std::memcmp(header.data(), "RIFF", header.size()) != 0) return;

  for (std::size_t offset = FirstTagOffset; offset <= LastTagOffset; ++offset) {
    if (!HasTag(stream, offset, "data")) continue;
    const std::int32_t length = ReadLength(stream, offset + 4);
    if (length <= 0) break;
    TMemoryStream output;
    stream.SetPosition(offset + 8);
    output.CopyFrom(stream, static_cast<std::size_t>(length));
    ReplaceContent(stream, std::move(output));
    return;
  }
  stream.SetPosition(0);
}

}  // namespace zqv
