#pragma once

#include <cstdint>

namespace zqv {

// Messages between the link's threads. UM_WRITE and UM_STOPRECEIVE share a number and go to
// different threads.
inline constexpr std::uint32_t UM_WRITE = 1025;        // write thread: write the block
inline constexpr std::uint32_t UM_STOPRECEIVE = 1025;  // control thread: send "AT\r"
inline constexpr std::uint32_t UM_WRITTEN = 1028;      // control thread: a block was written
inline constexpr std::uint32_t UM_COMMAND = 1029;      // control thread: forward a command

inline constexpr std::uint8_t DLE = 16;
inline constexpr std::uint8_t ETX = 3;
inline constexpr std::uint8_t SUB = 26;

}  // namespace zqv
