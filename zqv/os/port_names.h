#pragma once

#include <filesystem>
#include <string>

namespace zqv {

// Where a port name such as "COM2" leads: the ports directory's entry of that name if it has
// one, otherwise the platform's own device for "COMn" with n >= 1 (/dev/ttyS(n-1) on Linux);
// empty when the name leads nowhere.
std::filesystem::path ResolvePortName(const std::string& portName);
// The ports directory: $ZQV_PORTS, or ${XDG_CONFIG_HOME:-$HOME/.config}/zqv/ports.
std::filesystem::path PortsDirectory();

}  // namespace zqv
