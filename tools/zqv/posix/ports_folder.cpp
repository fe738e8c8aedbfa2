#include "tools/zqv/ports_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "zqv/tool_support.h"

namespace zqv::cli {
namespace {

namespace fs = std::filesystem;

std::string ComName(int com) {
  return "COM" + std::to_string(com);
}

// The number n of an entry named "COMn", or 0.
int ComNumber(const std::string& name) {
  if (name.size() < 4 || name.compare(0, 3, "COM") != 0 || name[3] == '0') return 0;
  int n = 0;
  const auto [end, ec] = std::from_chars(name.data() + 3, name.data() + name.size(), n);
  return ec == std::errc() && end == name.data() + name.size() && n >= 1 ? n : 0;
}

bool IsEntry(const fs::path& resolved) {
  const fs::path dir = zqv::PortsDirectory();
  return !dir.empty() && resolved.parent_path() == dir;
}

// Where a ports entry points, as written in the link.
std::string LinkTarget(const fs::path& entry) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(entry, ec))) return entry.string();
  const fs::path target = fs::read_symlink(entry, ec);
  return ec ? entry.string() : target.string();
}

std::string DeviceReason(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) return "the device does not exist";
  if (!fs::is_character_file(status)) return "it is not a serial device";
  if (::access(path.c_str(), R_OK | W_OK) != 0) {
    if (errno == EACCES) {
      return "permission denied: add your user to the device's group (usually dialout) and "
             "log in again";
    }
    return std::strerror(errno);
  }
  return "another program holds it (a live lock file in /var/lock, or it is open elsewhere)";
}

std::string Opens(int com) {
  zqv::TSerialPort port;
  switch (port.Open(ComName(com))) {
    case zqv::TSerialPort::TOpenResult::Opened:
      return "opens";
    case zqv::TSerialPort::TOpenResult::NotCharacterDevice:
      return "does not open: it is not a serial device";
    case zqv::TSerialPort::TOpenResult::CannotOpen:
      break;
  }
  return "does not open: " + DeviceReason(zqv::ResolvePortName(ComName(com)));
}

// Stable names of serial devices, made by udev from what the device says of itself.
fs::path ByIdFolder() {
  const char* folder = std::getenv("ZQV_SERIAL_BY_ID");
  return folder != nullptr && *folder != '\0' ? fs::path(folder) : fs::path("/dev/serial/by-id");
}

// The by-id name that leads to the device, when there is one and the entry does not use it.
std::optional<fs::path> StableName(const fs::path& entry, const fs::path& device) {
  std::error_code ec;
  const fs::path folder = ByIdFolder();
  if (fs::path(LinkTarget(entry)).parent_path() == folder) return std::nullopt;
  for (const fs::directory_entry& name : fs::directory_iterator(folder, ec)) {
    std::error_code own;
    if (fs::canonical(name.path(), own) == device && !own) return name.path();
  }
  return std::nullopt;
}

std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string value;
  std::getline(in, value);
  return value;
}

// A value udev matches as it is: no quote, no backslash, nothing unprintable.
bool Matchable(const std::string& value) {
  return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
    return c > ' ' && c < 127 && c != '"' && c != '\\' && c != '*' && c != '?';
  });
}

}  // namespace

std::optional<std::string> UdevRule(const std::string& device, std::string& why) {
  std::error_code ec;
  const fs::path given =
      device.find('/') == std::string::npos ? fs::path("/dev") / device : fs::path(device);
  const fs::path path = fs::canonical(given, ec);
  if (ec || !fs::is_character_file(path, ec)) {
    why = given.string() + " is not a serial device (" +
          (ec ? ec.message() : std::string("not a character device")) + ")";
    return std::nullopt;
  }
  std::string kernel = path.lexically_relative("/dev").string();
  if (kernel.empty() || kernel.starts_with("..")) kernel = path.filename().string();
  std::string match = "SUBSYSTEM==\"tty\", KERNEL==\"" + kernel + "\"";
  std::string said = "matched by its kernel name, which may change between boots";
  // A USB modem: its vendor, product and serial, which follow it to any port.
  fs::path node = fs::canonical(fs::path("/sys/class/tty") / path.filename() / "device", ec);
  for (; !ec && !node.empty() && node != node.root_path(); node = node.parent_path()) {
    const std::string vendor = ReadAttribute(node / "idVendor");
    const std::string product = ReadAttribute(node / "idProduct");
    if (!Matchable(vendor) || !Matchable(product)) continue;
    match = "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + vendor + "\", ATTRS{idProduct}==\"" +
            product + "\"";
    const std::string serial = ReadAttribute(node / "serial");
    if (Matchable(serial)) match += ", ATTRS{serial}==\"" + serial + "\"";
    said = "matched by its USB vendor " + vendor + ", product " + product +
           (Matchable(serial) ? " and serial" : "");
    break;
  }
  return "# " + path.string() + ", " + said +
         ".\n# ModemManager leaves it alone; it is also /dev/zqv-modem.\n"
         "# Save as /etc/udev/rules.d/99-zqv-modem.rules, then: sudo udevadm control --reload "
         "&& sudo udevadm trigger\n# and link the ports entry to it: ln -sf /dev/zqv-modem " +
         (zqv::PortsDirectory().empty() ? std::string("FOLDER") : zqv::PortsDirectory().string()) +
         "/COM1\n" + match + ", ENV{ID_MM_DEVICE_IGNORE}=\"1\", SYMLINK+=\"zqv-modem\"\n";
}

bool ListPorts(std::string& text) {
  const fs::path dir = zqv::PortsDirectory();
  text = "ports folder: " + (dir.empty() ? std::string("(none: HOME is not set)") : dir.string()) +
         "\n";
  std::vector<std::pair<int, std::string>> entries;
  std::error_code ec;
  if (!dir.empty() && fs::is_directory(dir, ec)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      if (const int n = ComNumber(name)) entries.emplace_back(n, name);
    }
    if (ec) {
      text += "cannot be listed: " + ec.message() + "\n";
      return false;
    }
  } else if (!dir.empty()) {
    text += "(the folder does not exist)\n";
  }
  std::sort(entries.begin(), entries.end());
  for (const auto& [n, name] : entries) {
    const fs::path entry = dir / name;
    std::string line = name + " -> " + LinkTarget(entry);
    const fs::path device = fs::canonical(entry, ec);
    if (!ec && device.string() != LinkTarget(entry)) line += " (" + device.string() + ")";
    text += line + ": " + Opens(n) + "\n";
    if (const auto stable = ec ? std::nullopt : StableName(entry, device)) {
      text += "  its stable name: " + stable->string() +
              " (stays when the device re-enumerates: ln -sf " + stable->string() + " " +
              entry.string() + ")\n";
    }
  }
  if (entries.empty()) text += "no COMn entries\n";
  text +=
      "Without an entry, COMn is /dev/ttyS(n-1). To use a modem on /dev/ttyACM0 as COM3:\n"
      "  mkdir -p " +
      (dir.empty() ? std::string("FOLDER") : dir.string()) + " && ln -sf /dev/ttyACM0 " +
      (dir.empty() ? std::string("FOLDER") : dir.string()) + "/COM3\n";
  return true;
}

std::string OpenFailureReason(int com) {
  const std::string name = ComName(com);
  const fs::path resolved = zqv::ResolvePortName(name);
  const fs::path dir = zqv::PortsDirectory();
  const std::string folder = dir.empty() ? std::string("(none: HOME is not set)") : dir.string();
  std::error_code ec;
  if (!IsEntry(resolved) && !fs::exists(resolved, ec)) {
    return name + " has no entry in the ports folder " + folder + " and there is no " +
           resolved.string() + "; link the modem's device there, e.g. ln -sf /dev/ttyACM0 " +
           folder + "/" + name + " ('zqv ports' lists the entries)";
  }
  if (IsEntry(resolved) && !fs::exists(resolved, ec)) {
    return name + " in the ports folder " + folder + " leads to " + LinkTarget(resolved) +
           ", which does not exist (is the modem plugged in?)";
  }
  return PortDescription(com) + ": " + DeviceReason(resolved);
}

std::string PortDescription(int com) {
  const fs::path resolved = zqv::ResolvePortName(ComName(com));
  std::string device = IsEntry(resolved) ? LinkTarget(resolved) : resolved.string();
  return ComName(com) + " (" + device + ")";
}

std::string PortsHelp() {
  return "  ports                list the ports folder's COMn entries, where each leads and\n"
         "                       whether it opens, and the stable /dev/serial/by-id/ name\n"
         "                       to link an entry to where the device has one\n"
         "  ports --udev-rule DEVICE\n"
         "                       print a udev rule that keeps ModemManager off DEVICE and\n"
         "                       gives it a stable name, /dev/zqv-modem\n";
}

std::string PortsEnvironmentHelp() {
  return "  ZQV_PORTS            folder whose COMn entries name the ports\n"
         "  ZQV_SERIAL_BY_ID     folder of the stable device names zqv ports suggests\n"
         "                       (default /dev/serial/by-id)\n";
}

}  // namespace zqv::cli
