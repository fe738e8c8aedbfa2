#pragma once

#include <string_view>

namespace zqv {

// The voice command set the component speaks: the "#" set of the older voice modems (every
// byte as it always was), the ITU set (AT+FCLASS=8, AT+VTX, AT+VRX, ...), or, at open, the one
// the modem has.
enum class TDialect { Hash, V253, Auto };

// The texts of the voice steps of one command set, without the CR.
struct TVoiceCommands {
  std::string_view transmit;  // start sending voice data
  std::string_view receive;   // start receiving voice data
};

// The commands of a settled command set; Auto counts as Hash until an open has settled it.
constexpr TVoiceCommands VoiceCommandsOf(TDialect dialect) {
  if (dialect == TDialect::V253) return {"AT+VTX", "AT+VRX"};
  return {"AT#VTX", "AT#VRX"};
}

}  // namespace zqv
