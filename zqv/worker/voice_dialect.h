#pragma once

#include <string_view>

namespace zqv {

// The voice command set the component speaks: the "#" set of the older voice modems (every
// byte as it always was), the ITU set (AT+FCLASS=8, AT+VTX, AT+VRX, ...), or, at open, the one
// the modem has.
enum class TDialect { Hash, V253, Auto };

// The component's init string until the host gives its own: the "#" set's voice class and
// line selection, which a modem of the ITU set refuses.
inline constexpr std::string_view kHashInitString = "AT&H1&R2&I0#CLS=8#VLS=0";
// What an ITU modem gets in its place: result codes on (Q0) and in words (V1), which the link
// matches, and echo as the "#" modems have it. No ATZ or AT&F: they would reload a stored or
// factory profile over the flow control the port was set up for, and many modems ignore what
// follows a Z on the same line.
inline constexpr std::string_view kV253InitString = "ATE1Q0V1";

// The texts of the voice steps of one command set, without the CR, and the rules for their
// answers. An empty text is a step the set does not have (the "#" init string does it all).
struct TVoiceCommands {
  std::string_view transmit;      // start sending voice data
  std::string_view receive;       // start receiving voice data
  std::string_view transmitEnd;   // the result that ends a play after DLE ETX
  std::string_view abortReceive;  // bytes that ask the modem to end a receive
  std::string_view voiceClass;    // after the init string: voice mode
  std::string_view codecList;     // ... the codecs the modem takes
  std::string_view callerId;      // ... caller ID on; not every modem has it
  bool keysOnly = false;          // only keys are digits; markers and events are not
  std::string_view faxClass20;    // service class 2.0 for a fax call
};

// The commands of a settled command set; Auto counts as Hash until an open has settled it.
constexpr TVoiceCommands VoiceCommandsOf(TDialect dialect) {
  if (dialect == TDialect::V253) {
    return {"AT+VTX",   "AT+VRX",    "\r\nOK\r\n", "\x10!",        "AT+FCLASS=8",
            "AT+VSM=?", "AT+VCID=1", true,         "AT+FCLASS=2.0"};
  }
  return {"AT#VTX", "AT#VRX", "\r\nVCON\r\n", "AT\r", "", "", "", false, "AT#CLS=2.0"};
}

}  // namespace zqv
