#pragma once

#include <string>

namespace zqv::cli {

// "zqv ports": the ports folder, its COMn entries, where each leads and whether it opens.
// Returns false when the folder cannot be listed.
bool ListPorts(std::string& text);

// Why port COMn cannot be opened, as far as the ports folder and the device tell: no entry
// and no default device, an entry to a missing device, no permission, a terminal that is not
// a serial device, or one held by another program.
std::string OpenFailureReason(int com);

// "COMn (device)" for messages.
std::string PortDescription(int com);

}  // namespace zqv::cli
