#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zqv {

// What a modem told of a ringing call. A value the modem did not send is empty. A number or
// name that the caller withheld, or that the network could not give, is "P" (private) or "O"
// (out of area, unavailable), as modems send it.
struct CallerId {
  std::string date;    // MMDD
  std::string time;    // HHMM
  std::string number;  // NMBR
  std::string name;    // NAME

  bool operator==(const CallerId&) const = default;
};

// The caller ID in a modem's text: the formatted lines "NMBR=5551234" or "NMBR = 5551234"
// (also DATE, TIME, NAME), such lines framed as a DLE X ... DLE . report, and the unformatted
// "MESG=" line that carries the SDMF or MDMF packet in hex. Everything else in the text (RING,
// other result codes) is passed over. nullopt when the text holds no caller ID at all.
std::optional<CallerId> ParseCallerId(std::string_view text);

// The SDMF (0x04) or MDMF (0x80) message whose bytes are given, with its checksum byte last.
// nullopt when it is neither, is cut short, or its checksum does not hold.
std::optional<CallerId> ParseCallerIdPacket(std::string_view bytes);

}  // namespace zqv
