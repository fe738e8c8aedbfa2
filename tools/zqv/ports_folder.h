#pragma once

#include <optional>
#include <string>

namespace zqv::cli {

// "zqv ports": the ports folder, its COMn entries, where each leads and whether it opens.
// Returns false when the folder cannot be listed.
bool ListPorts(std::string& text);

// Why port COMn cannot be opened, as far as the ports folder and the device tell: no entry
// and no default device, an entry to a missing device, no permission, a terminal that is not
// a serial device, or one held by another program.
std::string OpenFailureReason(int com);

// "zqv ports --udev-rule DEVICE": a udev rule that keeps ModemManager off the device
// (ID_MM_DEVICE_IGNORE=1) and gives it the stable name /dev/zqv-modem, matched by its USB
// vendor, product and serial where it has them, else by its kernel name. Nothing, with `why`
// set, when the device does not exist (or, on Windows, which has no udev).
std::optional<std::string> UdevRule(const std::string& device, std::string& why);

// The help's lines for the ports command and for the environment that names the ports.
std::string PortsHelp();
std::string PortsEnvironmentHelp();

// "COMn (device)" for messages.
std::string PortDescription(int com);

}  // namespace zqv::cli
