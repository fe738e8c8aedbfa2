#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "zqv/base/memory_stream.h"
#include "zqv/link/comms_error.h"
#include "zqv/os/event.h"
#include "zqv/os/serial_port.h"
#include "zqv/protocol/receive_decoder.h"

namespace zqv {

class TReadThread;
class TWriteThread;
class TControlThread;

// Serial timeouts as the link keeps them. The reads return at once with what has arrived
// (readiness comes from poll, the port's own read limits are the backend's); a write waits at
// most WriteTotalTimeoutConstant ms at a time for the port before it goes on with the rest.
struct TCommTimeouts {
  std::uint32_t WriteTotalTimeoutConstant = 65000;
};

// The serial link: one port, its settings, six events, the data for the next transmit and,
// while open, the read, write and control threads. Its operations only set up state and post
// to the link threads; the modem's answers arrive through the events and texts.
class TModem {
 public:
  // lockDirectory: where UUCP lock files are honoured and made.
  explicit TModem(std::filesystem::path lockDirectory = "/var/lock");
  virtual ~TModem();
  TModem(const TModem&) = delete;
  TModem& operator=(const TModem&) = delete;

  // Opens FPortName and starts the link threads. ECommsError when the port cannot be set up;
  // its Detail says why a port did not open.
  bool Open();
  void Close();
  void SetSettings(const std::string& text);
  void Send(const std::string& text);
  void StartReceive(const std::string& command);
  // Streams FTransmitData once the modem answers the command with CONNECT, or, with a ready
  // byte, once that byte follows the CONNECT.
  void StartTransmit(const std::string& command, std::uint8_t readyByte = 0);
  void AbortReceive();
  // What AbortReceive has the control thread send: "AT\r" unless the command set asks for
  // other bytes (DLE ! for the ITU set).
  void SetReceiveAbort(const std::string& bytes);
  std::string TakeResponse();
  std::string TakeCodes();

  bool IsOpen() const;
  // FPortName, set under the link lock so that an Open on the worker never sees it half set.
  void SetPortName(const std::string& name);
  std::string PortName() const;
  // The far end of the port went away (hang-up, error or end of file on the port) since it was
  // last opened; stays so until an Open succeeds. FGoneEvent signals the same for waits.
  bool PortGone() const { return FGoneEvent.IsSet(); }

  // What the worker and the component need of the link threads, each one step under the link
  // lock. The data phase: kModeCommand while the link is closed.
  std::uint8_t LinkMode() const;
  // Bytes of data received since the receive began (taken or not), and a copy of those not
  // yet taken.
  std::size_t ReceivedSize() const;
  std::string ReceivedData() const;
  // Hands over the received data not yet taken (FDataEvent says some came): a receive is
  // drained in pieces as it comes. What is not taken is kept up to
  // TReceiveDecoder::kReceivedLimit bytes; ReceivedDropped counts what came past that.
  std::string TakeReceived();
  std::uint64_t ReceivedDropped() const;
  // Ends a receive in the link for a modem that ended it without DLE ETX: the link is in
  // command mode again and FCommandModeEvent is set.
  void ForceCommandMode();
  // The byte sent after DLE to end the next transmit.
  void SetTerminator(std::uint8_t terminator);
  // Ends the transmit now: the next chunk carries only DLE and the terminator. Returns the
  // data phase at that moment, or nothing while the link is closed.
  std::optional<std::uint8_t> EndTransmitNow();

  // Microseconds the link threads busy-wait before they sleep, for a quicker answer at the
  // cost of CPU; taken by the next Open. 0 (the default) sleeps at once, and a machine or a
  // process on one CPU keeps 0 whatever is asked (as does Windows).
  void SetSpinMicroseconds(std::uint32_t us);
  std::uint32_t SpinMicroseconds() const;

  // Chunks of a transmit queued behind the one being written, so that a completed write finds
  // the next chunk ready; taken by the next Open. 0 makes each chunk only when the one before
  // is written. The bytes on the wire are the same either way, an early end included.
  void SetChunksAhead(std::size_t chunks);
  std::size_t ChunksAhead() const;

  std::unique_ptr<TEvent> FStopEvent;
  std::string FPortName = "COM1";
  std::string FSettings = "57600,n,8,1";
  std::uint8_t FFlowControl = kFlowHardware;
  TCommTimeouts FTimeouts;
  std::unique_ptr<TReadThread> FReadThread;
  std::unique_ptr<TWriteThread> FWriteThread;
  std::unique_ptr<TControlThread> FControlThread;
  TEvent FResponseEvent;
  TEvent FCommandModeEvent{true};
  TEvent FCodeEvent;
  TEvent FRingEvent;
  TEvent FTransmitEvent;
  TEvent FGoneEvent;
  TEvent FDataEvent;
  TMemoryStream FTransmitData;

 private:
  friend struct TModemTestAccess;

  void CloseLocked();
  void StopThreads();
  void ApplySettingsLocked();
  void SendLocked(const std::string& text);

  // Held by each step of the link's operations; no link thread takes it.
  mutable std::mutex linkLock_;
  TSerialPort FCommHandle;
  std::string receiveAbort_ = "AT\r";
  std::uint32_t spinUs_ = 0;
  std::size_t chunksAhead_ = 1;
};

}  // namespace zqv
