#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "zqv/link/comm_settings.h"
#include "zqv/link/uucp_lock.h"

namespace zqv {

// Flow-control choices of the link.
inline constexpr std::uint8_t kFlowHardware = 0;  // RTS/CTS handshake
inline constexpr std::uint8_t kFlowXonXoff = 1;   // XON/XOFF both ways

// Where a port name such as "COM2" leads: the ports directory's entry of that name if it has
// one, otherwise /dev/ttyS(n-1) for "COMn" with n >= 1; empty when the name leads nowhere.
std::filesystem::path ResolvePortName(const std::string& portName);
// The ports directory: $ZQV_PORTS, or ${XDG_CONFIG_HOME:-$HOME/.config}/zqv/ports.
std::filesystem::path PortsDirectory();

// An open serial device, held exclusively: a UUCP lock file taken before the device is opened,
// as other modem programs on Linux keep them, then flock and TIOCEXCL. A device another program
// holds exclusive is refused. Reads and writes never block.
class TSerialPort {
 public:
  explicit TSerialPort(std::filesystem::path lockDirectory = "/var/lock");
  ~TSerialPort();
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  enum class TOpenResult { Opened, CannotOpen, NotCharacterDevice };
  TOpenResult Open(const std::string& portName);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  enum class TSettingsResult { Applied, TextNotUnderstood, RateRefused, DeviceRefused };
  // Puts the line in raw mode with the flow control and raises DTR, whatever the text; the
  // text sets the rate and format over the current ones, which a text that does not parse
  // leaves as they are. A rate outside the termios table goes through termios2; a device that
  // does not take it keeps its previous rate (RateRefused).
  TSettingsResult ApplySettings(const std::string& text, std::uint8_t flowControl);
  void Purge(bool output, bool input);
  std::size_t BytesWaiting() const;

 private:
  std::filesystem::path lockDirectory_;
  TUucpLock lock_;
  int fd_ = -1;
};

}  // namespace zqv
