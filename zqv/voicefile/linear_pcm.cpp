#include "zqv/voicefile/linear_pcm.h"

#include <algorithm>

namespace zqv {

std::uint8_t LinearToSigned8(std::int16_t sample) {
  const int rounded = std::min((sample + 128) >> 8, 127);
  return static_cast<std::uint8_t>(rounded);
}

std::int16_t Signed8ToLinear(std::uint8_t code) {
  return static_cast<std::int16_t>(static_cast<std::int8_t>(code) * 256);
}

std::uint8_t LinearToUnsigned8(std::int16_t sample) {
  return static_cast<std::uint8_t>(LinearToSigned8(sample) ^ 0x80);
}

std::int16_t Unsigned8ToLinear(std::uint8_t code) {
  return Signed8ToLinear(static_cast<std::uint8_t>(code ^ 0x80));
}

std::optional<VoiceCodecKind> Linear8KindOf(std::span<const std::uint8_t> bytes) {
  // Within a quarter of full scale of either zero.
  const auto near = [](std::uint8_t byte) {
    const int value = static_cast<std::int8_t>(byte);
    return value >= -32 && value < 32;
  };
  std::size_t signedSide = 0;
  std::size_t unsignedSide = 0;
  for (const std::uint8_t byte : bytes) {
    if (near(byte)) ++signedSide;
    if (near(static_cast<std::uint8_t>(byte ^ 0x80))) ++unsignedSide;
  }
  if (signedSide == unsignedSide) return std::nullopt;
  return signedSide > unsignedSide ? VoiceCodecKind::Linear8Signed
                                   : VoiceCodecKind::Linear8Unsigned;
}

void AppendLittle16(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& out) {
  for (const std::int16_t sample : samples) {
    const auto bits = static_cast<std::uint16_t>(sample);
    out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
}

void ReadLittle16(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& out) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
  }
}

}  // namespace zqv
