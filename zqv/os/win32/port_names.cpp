#include "zqv/os/port_names.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace zqv {

std::filesystem::path PortsDirectory() {
  if (const char* dir = std::getenv("ZQV_PORTS"); dir != nullptr && *dir != '\0') return dir;
  if (const char* appData = std::getenv("APPDATA"); appData != nullptr && *appData != '\0') {
    return std::filesystem::path(appData) / "zqv" / "ports";
  }
  return {};
}

// Ports are the system's own COM devices: "\\.\COMn" reaches COM10 and above as well.
std::filesystem::path ResolvePortName(const std::string& portName) {
  if (portName.size() <= 3 || portName.compare(0, 3, "COM") != 0) return {};
  int n = 0;
  const char* first = portName.data() + 3;
  const char* last = portName.data() + portName.size();
  const auto [end, err] = std::from_chars(first, last, n);
  if (err != std::errc() || end != last || n < 1 || *first == '0') return {};
  return "\\\\.\\COM" + std::to_string(n);
}

}  // namespace zqv
