#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "zqv/link/comms_error.h"
#include "zqv/link/control_thread.h"
#include "zqv/link/event.h"
#include "zqv/link/memory_stream.h"
#include "zqv/link/read_thread.h"
#include "zqv/link/serial_port.h"
#include "zqv/link/write_thread.h"

namespace zqv {

// Serial timeouts as the link keeps them. The reads return at once with what has arrived
// (readiness comes from poll); a write waits at most WriteTotalTimeoutConstant ms at a time for
// the port before it goes on with the rest.
struct TCommTimeouts {
  std::uint32_t ReadIntervalTimeout = 0xFFFFFFFFu;
  std::uint32_t ReadTotalTimeoutMultiplier = 0xFFFFFFFFu;
  std::uint32_t ReadTotalTimeoutConstant = 20;
  std::uint32_t WriteTotalTimeoutMultiplier = 0;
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

  // Opens FPortName and starts the link threads. ECommsError when the port cannot be set up.
  bool Open();
  void Close();
  void SetSettings(const std::string& text);
  void Send(const std::string& text);
  void StartReceive(const std::string& command);
  void StartTransmit(const std::string& command);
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
  // The link lock, for callers that use the link threads' state from outside (the component's
  // Stop); no link thread takes it.
  std::unique_lock<std::mutex> LockLink() const { return std::unique_lock(linkLock_); }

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
  TMemoryStream FTransmitData;

 private:
  void CloseLocked();
  void StopThreads();
  void ApplySettingsLocked();
  void SendLocked(const std::string& text);

  mutable std::mutex linkLock_;
  TSerialPort FCommHandle;
  std::string receiveAbort_ = "AT\r";
};

}  // namespace zqv
