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

// How a wait on the port ended.
enum class TPortWait {
  Data,      // the port can be read (or written) now
  Stopped,   // the stop event was set
  Gone,      // the device hung up or failed: the modem is gone
  TimedOut,  // the limit ran out
};

// An open serial device, held exclusively: TIOCEXCL, flock, and a UUCP lock file as other
// modem programs on Linux keep them. Reads and writes never block; the waits block.
class TSerialPort {
 public:
  explicit TSerialPort(std::filesystem::path lockDirectory = "/var/lock");
  ~TSerialPort();
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  enum class TOpenResult { Opened, CannotOpen, NotCharacterDevice };
  TOpenResult Open(const std::string& portName);
  void Close();
  bool IsOpen() const;

  // Applies settings text and flow control over the current line state; a text that does not
  // parse, or a call the device refuses, changes nothing and reports nothing. DTR is raised.
  void ApplySettings(const std::string& text, std::uint8_t flowControl);
  void Purge(bool output, bool input) const;
  std::size_t BytesWaiting() const;

  // Reads what waits, at most size bytes, once a wait has said the port can be read: 0 when the
  // read was interrupted, nothing when the device has hung up or failed.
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
  std::filesystem::path lockDirectory_;
  std::unique_ptr<TDevice> device_;
};

}  // namespace zqv
