#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "zqv/os/event.h"

namespace zqv {

// Flow-control choices of the link.
inline constexpr std::uint8_t kFlowHardware = 0;  // RTS/CTS handshake
inline constexpr std::uint8_t kFlowXonXoff = 1;   // XON/XOFF both ways

// The rate and format of a line.
struct TLineSettings {
  std::uint32_t Baud = 57600;
  char Parity = 'n';          // n, e, o, m, s
  std::uint8_t DataBits = 8;  // 5 to 8
  std::uint8_t StopBits = 1;  // 1 or 2

  bool operator==(const TLineSettings&) const = default;
};

// How a wait on the port ended.
enum class TPortWait {
  Data,      // the port can be read (or written) now
  Stopped,   // the stop event was set
  Gone,      // the device hung up or failed: the modem is gone
  TimedOut,  // the limit ran out
};

// An open serial device, held exclusively: a UUCP lock file taken before the device is opened,
// as other modem programs on Linux keep them, then flock and TIOCEXCL. A device another program
// holds exclusive is refused. Reads and writes never block; the waits block.
class TSerialPort {
 public:
  explicit TSerialPort(std::filesystem::path lockDirectory = "/var/lock");
  ~TSerialPort();
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  enum class TOpenResult { Opened, CannotOpen, NotCharacterDevice };
  TOpenResult Open(const std::string& portName);
  // Why the last Open failed, in words for the user: the device the name led to and the
  // cause. Empty after an Open that succeeded.
  const std::string& OpenFailure() const { return openFailure_; }
  void Close();
  bool IsOpen() const;

  // TextNotUnderstood is the link's: it applied the port's own settings for a text it could
  // not read.
  enum class TSettingsResult { Applied, TextNotUnderstood, RateRefused, DeviceRefused };
  // The rate and format the device has now; nothing while closed or when the device keeps
  // them to itself.
  std::optional<TLineSettings> CurrentSettings() const;
  // Puts the line in raw mode with the flow control and raises DTR, at the rate and format
  // given. A rate outside the termios table goes through termios2; a device that does not take
  // it keeps its previous rate (RateRefused).
  TSettingsResult ApplySettings(const TLineSettings& settings, std::uint8_t flowControl);
  void Purge(bool output, bool input) const;
  std::size_t BytesWaiting() const;

  // Reads what waits, at most size bytes, once a wait has said the port can be read: 0 when the
  // read was interrupted or a purge since the wait left nothing, nothing when the device has
  // hung up or failed.
  std::optional<std::size_t> Read(std::uint8_t* buffer, std::size_t size) const;
  // Writes as much as the port takes now: 0 when its queue is full, nothing when the write
  // failed.
  std::optional<std::size_t> Write(const std::uint8_t* bytes, std::size_t size) const;
  // Wait until the port can be read (written), stop is set, or limitMs passes (kInfinite: no
  // limit). The limit is real time, not the layer's time scale.
  TPortWait WaitReadable(const TEvent& stop, std::int64_t limitMs) const;
  TPortWait WaitWritable(const TEvent& stop, std::int64_t limitMs) const;

 private:
  struct TDevice;
  // The platform's part of Open, once the name has led to path (empty when it leads nowhere).
  TOpenResult OpenDevice(const std::string& portName, const std::filesystem::path& path);
  // Keeps why Open failed and gives its result back.
  TOpenResult Fail(TOpenResult result, std::string why);

  std::filesystem::path lockDirectory_;
  std::unique_ptr<TDevice> device_;
  std::string openFailure_;
};

}  // namespace zqv
