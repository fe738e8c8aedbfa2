#pragma once

#include <windows.h>

#include <cstdint>

#include "zqv/protocol/comm_settings.h"

namespace zqv::win32 {

// The line settings a DCB holds, and a DCB set for the link: binary, the settings, the flow
// control, DTR raised, no DSR handshake, errors not aborting I/O.
TCommSettings SettingsOf(const DCB& dcb);
void SetLinkState(DCB& dcb, const TCommSettings& settings, std::uint8_t flowControl);

}  // namespace zqv::win32
