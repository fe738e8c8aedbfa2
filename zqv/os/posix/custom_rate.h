#pragma once

#include <cstdint>
#include <optional>

namespace zqv {

// Rates outside the termios table, through termios2 and BOTHER. The rest of the line state is
// left as it is.

// Sets both directions to `baud`; false when the device refuses the rate or does not keep it
// (a driver may round: what it keeps must be within 2 %).
bool SetCustomRate(int fd, std::uint32_t baud);
struct TLineRates {
  std::uint32_t Input = 0;
  std::uint32_t Output = 0;
};
// The rates the device runs at, in bits per second; nothing when it cannot tell.
std::optional<TLineRates> CurrentRates(int fd);

}  // namespace zqv
