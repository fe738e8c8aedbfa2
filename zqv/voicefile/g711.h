#pragma once

#include <cstdint>

namespace zqv {

// G.711 companding of 16-bit linear samples; the low bits the law cannot carry are dropped.
std::uint8_t LinearToMuLaw(std::int16_t sample);
std::int16_t MuLawToLinear(std::uint8_t code);
std::uint8_t LinearToALaw(std::int16_t sample);
std::int16_t ALawToLinear(std::uint8_t code);

}  // namespace zqv
