#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zqv/protocol/voice_codec_kind.h"

namespace zqv {

// 8-bit linear samples keep the top byte of a 16-bit sample, rounded to the nearest step.
std::uint8_t LinearToSigned8(std::int16_t sample);
std::int16_t Signed8ToLinear(std::uint8_t code);
// The same with 0x80 as zero.
std::uint8_t LinearToUnsigned8(std::int16_t sample);
std::int16_t Unsigned8ToLinear(std::uint8_t code);

// Which 8-bit linear coding line audio is in, from where its bytes gather: speech, silence and
// line noise stay near zero, which is 0x00 in two's complement and 0x80 in offset binary.
// Nothing when neither side holds more (no bytes, or a signal as loud as it is quiet).
std::optional<VoiceCodecKind> Linear8KindOf(std::span<const std::uint8_t> bytes);

// 16-bit samples as little-endian byte pairs; a lone last byte is left out.
void AppendLittle16(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& out);
void ReadLittle16(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& out);

}  // namespace zqv
