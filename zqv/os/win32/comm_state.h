#pragma once

#include <windows.h>

#include <cstdint>

#include "zqv/os/serial_port.h"

namespace zqv::win32 {

// The line settings a DCB holds, and a DCB set for the link: binary, the settings, the flow
// control, DTR raised, no DSR handshake, errors not aborting I/O.
TLineSettings SettingsOf(const DCB& dcb);
void SetLinkState(DCB& dcb, const TLineSettings& settings, std::uint8_t flowControl);

}  // namespace zqv::win32
