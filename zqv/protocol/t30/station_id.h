#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zqv::t30 {

constexpr std::size_t StationIdLength = 20;

// The field of a TSI, CSI or CIG: the number's last character first, padded with spaces to 20
// octets. A longer number keeps its first 20 characters.
std::vector<std::uint8_t> EncodeStationId(std::string_view id);

// The number a TSI, CSI or CIG field holds, in reading order, without the padding.
std::string DecodeStationId(std::span<const std::uint8_t> field);

}  // namespace zqv::t30
