// "zqv ports" on Windows: there is no ports folder; port n is the system's own \\.\COMn, so
// the list is of the COM ports the system has, each tried once.
#include "tools/zqv/ports_folder.h"

#include "zqv/tool_support.h"

namespace zqv::cli {
namespace {

// The highest port number Windows hands out.
constexpr int kLastCom = 256;

std::string ComName(int com) {
  return "COM" + std::to_string(com);
}

}  // namespace

bool ListPorts(std::string& text) {
  text = "COM ports (on Windows port n is the system's \\\\.\\COMn; no ports folder is used)\n";
  int listed = 0;
  for (int com = 1; com <= kLastCom; ++com) {
    zqv::TSerialPort port;
    if (port.Open(ComName(com)) == zqv::TSerialPort::TOpenResult::Opened) {
      text += PortDescription(com) + ": opens\n";
      ++listed;
      continue;
    }
    // A port the system does not have is left out.
    if (port.OpenFailure().find("no such port") != std::string::npos) continue;
    text += PortDescription(com) + ": does not open: " + port.OpenFailure() + "\n";
    ++listed;
  }
  if (listed == 0) text += "no COM ports\n";
  return true;
}

std::string OpenFailureReason(int com) {
  zqv::TSerialPort port;
  if (port.Open(ComName(com)) == zqv::TSerialPort::TOpenResult::Opened) {
    return PortDescription(com) + " opens now";
  }
  return port.OpenFailure();
}

std::string PortDescription(int com) {
  return ComName(com) + " (" + zqv::ResolvePortName(ComName(com)).string() + ")";
}

std::optional<std::string> UdevRule(const std::string&, std::string& why) {
  why = "udev rules are for Linux; Windows names its COM ports itself";
  return std::nullopt;
}

std::string PortsHelp() {
  return "  ports                list the system's COM ports (port N is \\\\.\\COMN) and\n"
         "                       whether each opens; Windows has no ports folder, and\n"
         "                       --udev-rule, which is for Linux, is refused\n";
}

std::string PortsEnvironmentHelp() {
  return "  (no ZQV_PORTS: on Windows the ports are the system's own COM ports)\n";
}

}  // namespace zqv::cli
