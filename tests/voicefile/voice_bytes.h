#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string_view>
#include <vector>

#include "zqv/base/memory_stream.h"
#include "zqv/voicefile/voice_file.h"
#include "zqv/voicefile/wav49_block.h"

namespace zqv::test {

using TBytes = std::vector<std::uint8_t>;

inline TBytes Join(std::initializer_list<TBytes> parts) {
  TBytes joined;
  for (const TBytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

inline TBytes Text(std::string_view text) {
  return TBytes(text.begin(), text.end());
}

inline TBytes Little32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Bytes with no marker pair at their start and no "data" or "RIFF" anywhere.
inline TBytes Noise(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  TBytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random() % 0x60 + 0x80);
  if (size > 0) bytes[0] = 0x81;
  return bytes;
}

// "RIFF", then filler up to the "data" tag at tagOffset, its length field and the payload.
inline TBytes RiffWithDataAt(std::size_t tagOffset, std::uint32_t length, const TBytes& payload) {
  TBytes file = Text("RIFF");
  file.resize(tagOffset, 0);
  return Join({file, Text("data"), Little32(length), payload});
}

// The voice data frames of a sequence of 33-byte GSM frames.
inline TBytes Framed(const TBytes& frames) {
  TBytes out;
  for (std::size_t at = 0; at + GsmFrameSize <= frames.size(); at += GsmFrameSize) {
    out.insert(out.end(), {0xFE, 0xFE});
    out.insert(out.end(), frames.begin() + static_cast<std::ptrdiff_t>(at),
               frames.begin() + static_cast<std::ptrdiff_t>(at + GsmFrameSize));
    out.insert(out.end(), {0x00, 0xA5, 0xA5});
  }
  return out;
}

// WAV49 blocks repacked by the per-bit reference.
inline TBytes RepackedBitwise(const TBytes& blocks) {
  TBytes out;
  for (std::size_t at = 0; at + Wav49BlockSize <= blocks.size(); at += Wav49BlockSize) {
    std::uint8_t frames[Wav49PairSize];
    RepackWav49BlockBitwise(blocks.data() + at, frames);
    out.insert(out.end(), frames, frames + Wav49PairSize);
  }
  return out;
}

inline TMemoryStream StreamOf(const TBytes& bytes) {
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  stream.SetPosition(0);
  return stream;
}

}  // namespace zqv::test
