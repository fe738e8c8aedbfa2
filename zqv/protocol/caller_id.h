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
  // The unformatted report as the modem sent it: the hex of the MESG line, blanks taken out;
  // empty when there was none.
  std::string message{};
  // Why the MESG packet was not read, in words ("its checksum does not hold", ...); empty when
  // it was read or there was none.
  std::string problem{};
  // It came while a call was up (call waiting): a second caller, never the caller of the call
  // in progress.
  bool callWaiting = false;

  bool operator==(const CallerId&) const = default;
};

// The caller ID in a modem's text: the formatted lines "NMBR=5551234" or "NMBR = 5551234"
// (also DATE, TIME, NAME), such lines framed as a DLE X ... DLE . report, the unformatted
// "MESG=" line that carries the SDMF or MDMF packet in hex (kept in `message`; a packet that
// cannot be read leaves its values empty and says why in `problem`), and DTMF caller ID as
// DLE-coded digits among the text (see ParseDtmfCallerId). Everything else in the text (RING,
// other result codes) is passed over. nullopt when the text holds no caller ID at all.
std::optional<CallerId> ParseCallerId(std::string_view text);

// The SDMF (0x04) or MDMF (0x80) message whose bytes are given, with its checksum byte last.
// nullopt when it is neither, is cut short, or its checksum does not hold.
std::optional<CallerId> ParseCallerIdPacket(std::string_view bytes);

// DTMF caller ID, as lines in Denmark, the Netherlands, Finland, India and others send it
// before (or after) the first ring: the DTMF codes the modem reported, in order, with any
// other codes among them. "A5551234#" or "A5551234C" is the number; "D1#" (or "B10C") a number
// the caller withheld ("P"), "D2#", "D3#" (or "B00C") one not available ("O"). The last whole
// report wins. nullopt when the codes hold none.
std::optional<CallerId> ParseDtmfCallerId(std::string_view codes);

}  // namespace zqv
