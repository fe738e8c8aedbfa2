#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zqv {

// 8-bit linear samples keep the top byte of a 16-bit sample, rounded to the nearest step.
std::uint8_t LinearToSigned8(std::int16_t sample);
std::int16_t Signed8ToLinear(std::uint8_t code);
// The same with 0x80 as zero.
std::uint8_t LinearToUnsigned8(std::int16_t sample);
std::int16_t Unsigned8ToLinear(std::uint8_t code);

// 16-bit samples as little-endian byte pairs; a lone last byte is left out.
void AppendLittle16(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& out);
void ReadLittle16(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& out);

}  // namespace zqv
