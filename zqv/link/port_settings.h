#pragma once

#include <cstdint>
#include <string_view>

#include "zqv/os/serial_port.h"

namespace zqv {

// Applies a settings text to an open port: read over the port's current rate and format, which
// a text that does not parse leaves as they are (TextNotUnderstood); the line is made raw with
// the flow control either way.
TSerialPort::TSettingsResult ApplySettingsText(TSerialPort& port, std::string_view text,
                                               std::uint8_t flowControl);

}  // namespace zqv
