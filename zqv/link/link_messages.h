#pragma once

#include <cstdint>

#include "zqv/protocol/dle.h"

namespace zqv {

// Messages between the link's threads, one namespace per receiving queue: numbers of
// different queues may be equal.
namespace write_queue {
inline constexpr std::uint32_t UM_WRITE = 1025;  // write the block
}  // namespace write_queue

namespace control_queue {
inline constexpr std::uint32_t UM_STOPRECEIVE = 1025;  // send "AT\r"
inline constexpr std::uint32_t UM_WRITTEN = 1028;      // a block was written
inline constexpr std::uint32_t UM_COMMAND = 1029;      // forward a command
}  // namespace control_queue

}  // namespace zqv
