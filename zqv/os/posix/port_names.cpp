#include "zqv/os/port_names.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace zqv {

std::filesystem::path PortsDirectory() {
  if (const char* dir = std::getenv("ZQV_PORTS"); dir != nullptr && *dir != '\0') return dir;
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "zqv" / "ports";
}

std::filesystem::path ResolvePortName(const std::string& portName) {
  if (portName.empty() || portName.find('/') != std::string::npos || portName == "." ||
      portName == "..") {
    return {};
  }
  const std::filesystem::path dir = PortsDirectory();
  std::error_code ec;
  if (!dir.empty()) {
    const std::filesystem::path entry = dir / portName;
    if (std::filesystem::exists(std::filesystem::symlink_status(entry, ec))) return entry;
  }
  if (portName.size() > 3 && portName.compare(0, 3, "COM") == 0) {
    int n = 0;
    const char* first = portName.data() + 3;
    const char* last = portName.data() + portName.size();
    const auto [end, err] = std::from_chars(first, last, n);
    if (err == std::errc() && end == last && n >= 1 && *first != '0') {
      return "/dev/ttyS" + std::to_string(n - 1);
    }
  }
  return {};
}

}  // namespace zqv
