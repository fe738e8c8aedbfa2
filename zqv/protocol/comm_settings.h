#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zqv {

// Line settings of a serial port.
struct TCommSettings {
  std::uint32_t Baud = 57600;
  char Parity = 'n';          // n, e, o, m, s
  std::uint8_t DataBits = 8;  // 5 to 8
  std::uint8_t StopBits = 1;  // 1 or 2 (1.5 is taken as 2)

  bool operator==(const TCommSettings&) const = default;
};

// Parses a settings text over `current`: "38400,n,8,1" (fields may be left off from the end;
// two-digit baud codes such as 96 for 9600 are understood) or "baud=9600 parity=N data=8 stop=1"
// (any subset, any order). A rate need not be one of the termios table's: 14400 is taken as it
// is. Returns nothing when the text is not understood as a whole.
std::optional<TCommSettings> ParseCommSettings(std::string_view text, const TCommSettings& current);

}  // namespace zqv
