#pragma once

#include <cstdint>

#include "zqv/protocol/dle.h"

namespace zqv {

// Messages between the link's threads, one namespace per receiving queue: numbers of
// different queues may be equal.
namespace write_queue {
inline constexpr std::uint32_t UM_WRITE = 1025;  // write the block

// A stream chunk's UM_WRITE names the chunk in its LParam (its number, and whether it ends the
// stream); a command's LParam is 0.
struct TChunkTag {
  std::uint64_t Number = 0;  // from 1; 0: not a chunk
  bool Last = false;
};
inline std::int64_t ChunkParam(TChunkTag tag) {
  return static_cast<std::int64_t>((tag.Number << 1) | (tag.Last ? 1u : 0u));
}
inline TChunkTag ChunkTagOf(std::int64_t lParam) {
  const auto bits = static_cast<std::uint64_t>(lParam);
  return TChunkTag{bits >> 1, (bits & 1u) != 0};
}
}  // namespace write_queue

namespace control_queue {
inline constexpr std::uint32_t UM_STOPRECEIVE = 1025;  // send "AT\r"
inline constexpr std::uint32_t UM_WRITTEN = 1028;      // a block was written
inline constexpr std::uint32_t UM_COMMAND = 1029;      // forward a command
}  // namespace control_queue

}  // namespace zqv
