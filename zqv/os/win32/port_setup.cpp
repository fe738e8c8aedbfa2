#include "zqv/os/win32/port_setup.h"

#include "zqv/os/win32/system_message.h"

namespace zqv::win32 {

namespace {

std::string Refused(const char* call, const char* what) {
  return std::string("the port refused ") + what + " (" + call + ": " +
         SystemMessage(GetLastError()) + ")";
}

}  // namespace

std::optional<std::string> SetUpPort(HANDLE port, DWORD queueSize) {
  if (!SetupComm(port, queueSize, queueSize)) return Refused("SetupComm", "its queue sizes");
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  if (!SetCommTimeouts(port, &timeouts)) return Refused("SetCommTimeouts", "its time limits");
  if (!SetCommMask(port, EV_RXCHAR | EV_ERR)) return Refused("SetCommMask", "its event mask");
  return std::nullopt;
}

}  // namespace zqv::win32
