#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zqv/protocol/t30/rates.h"

namespace zqv::t30 {

// The training check a sender sends: 1.5 s of zero bits at the rate, in octets.
std::size_t TrainingOctets(TRate rate);

// Whether the octets a receiver took in at the rate pass the check: an unbroken run of zero
// octets that lasts at least 1 s. The modem's first octets after the carrier may be noise.
bool TrainingPasses(std::span<const std::uint8_t> octets, TRate rate);

}  // namespace zqv::t30
