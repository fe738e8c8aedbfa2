#include "zqv/os/serial_port.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "zqv/os/win32/comm_state.h"
#include "zqv/os/win32/handle.h"
#include "zqv/os/win32/wait_handle.h"
#include "zqv/protocol/comm_settings.h"

namespace zqv {

namespace {

constexpr DWORD kQueueSize = 16384;

std::wstring Wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());  // device names are ASCII
}

// One overlapped operation's state; its event is manual-reset, as overlapped I/O needs.
struct TOverlapped {
  TOverlapped() : event(win32::MakeEvent(true)) { ov.hEvent = event.Get(); }
  TOverlapped(const TOverlapped&) = delete;
  TOverlapped& operator=(const TOverlapped&) = delete;
  void Prepare() {
    const HANDLE e = ov.hEvent;
    ov = OVERLAPPED{};
    ov.hEvent = e;
  }
  win32::Handle event;
  OVERLAPPED ov{};
  bool pending = false;
};

// The system's own words for an error code, without the line break it ends with.
std::string SystemMessage(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  if (message.empty()) message = "system error " + std::to_string(error);
  return message;
}

// Why CreateFile of a port's device failed, starting with the device, for the user.
std::string CreateFailure(const std::filesystem::path& path, DWORD error) {
  const std::string device = path.string();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return device +
             ": the system has no such port (is the modem plugged in? The Device "
             "Manager lists the COM ports under \"Ports (COM & LPT)\")";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return device +
             ": access denied: another program has the port open, or it may not be "
             "opened by this user";
    default:
      return device + ": " + SystemMessage(error);
  }
}

// Ends an operation that may still be pending and waits until the system is done with its
// OVERLAPPED.
void Abandon(HANDLE port, TOverlapped& op) {
  if (!op.pending) return;
  CancelIoEx(port, &op.ov);
  DWORD n = 0;
  GetOverlappedResult(port, &op.ov, &n, TRUE);
  op.pending = false;
}

}  // namespace

// The open port. The comm-event wait belongs to the reading thread; the write in flight and
// its buffer are shared with Purge, which the link calls from other threads.
struct TSerialPort::TDevice {
  // Held while the port is open: a second open of the same port in any program of ours is
  // refused, also where the system itself would allow it. Declared first, so that it is
  // released only after the port's handle has closed.
  win32::Handle claim;
  win32::Handle port;
  TOverlapped read;
  TOverlapped commEvent;
  DWORD eventMask = 0;
  std::mutex writeLock;
  TOverlapped write;
  std::vector<std::uint8_t> writeBuffer;
  bool writeFailed = false;

  ~TDevice() {
    Abandon(port.Get(), commEvent);
    std::lock_guard guard(writeLock);
    Abandon(port.Get(), write);
  }

  // Under writeLock: takes the result of a write that has ended; false while it is in flight.
  bool SettleWriteLocked() {
    if (!write.pending) return true;
    DWORD n = 0;
    if (!GetOverlappedResult(port.Get(), &write.ov, &n, FALSE)) {
      const DWORD error = GetLastError();
      if (error == ERROR_IO_INCOMPLETE) return false;
      // A write ended by a purge is not a failure of the line.
      if (error != ERROR_OPERATION_ABORTED) writeFailed = true;
    }
    write.pending = false;
    return true;
  }
};

TSerialPort::TSerialPort(std::filesystem::path lockDirectory)
    : lockDirectory_(std::move(lockDirectory)) {}

// Closing is the device's own destructor here: it ends what is pending before the handles go.
TSerialPort::~TSerialPort() = default;

TSerialPort::TOpenResult TSerialPort::OpenDevice(const std::string& portName,
                                                 const std::filesystem::path& path) {
  if (path.empty()) {
    return Fail(TOpenResult::CannotOpen,
                "\"" + portName + "\" names no port: a port is COMn, n from 1");
  }
  auto opened = std::make_unique<TDevice>();
  const std::wstring claimName = L"Local\\zqv-port-" + Wide(portName);
  opened->claim = win32::Handle(CreateMutexW(nullptr, FALSE, claimName.c_str()));
  if (!opened->claim) {
    return Fail(TOpenResult::CannotOpen, path.string() + ": " + SystemMessage(GetLastError()));
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    return Fail(TOpenResult::CannotOpen,
                path.string() + ": another ZQV program (or line of this one) has it open");
  }
  opened->port = win32::Handle(CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
  if (!opened->port) return Fail(TOpenResult::CannotOpen, CreateFailure(path, GetLastError()));
  const HANDLE port = opened->port.Get();
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (GetFileType(port) != FILE_TYPE_CHAR || !GetCommState(port, &dcb)) {
    return Fail(TOpenResult::NotCharacterDevice,
                path.string() + ": it opens, but it is not a serial port");
  }
  SetupComm(port, kQueueSize, kQueueSize);
  // Reads return at once with what has arrived; readiness comes from the comm events. No
  // write limit: the write thread keeps its own.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  SetCommTimeouts(port, &timeouts);
  SetCommMask(port, EV_RXCHAR | EV_ERR);
  device_ = std::move(opened);
  return TOpenResult::Opened;
}

void TSerialPort::Close() {
  device_.reset();  // the pending operations end before the handle closes
}

TSerialPort::TSettingsResult TSerialPort::ApplySettings(const std::string& text,
                                                        std::uint8_t flowControl) {
  if (!device_) return TSettingsResult::DeviceRefused;
  const HANDLE port = device_->port.Get();
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(port, &dcb)) return TSettingsResult::DeviceRefused;
  const TCommSettings current = win32::SettingsOf(dcb);
  const auto parsed = ParseCommSettings(text, current);
  const TCommSettings& settings = parsed ? *parsed : current;
  win32::SetLinkState(dcb, settings, flowControl);
  if (!SetCommState(port, &dcb)) {
    // A driver that does not take the rate keeps the previous one with the rest set.
    dcb.BaudRate = current.Baud;
    if (settings.Baud == current.Baud || !SetCommState(port, &dcb)) {
      return TSettingsResult::DeviceRefused;
    }
    return TSettingsResult::RateRefused;
  }
  return parsed ? TSettingsResult::Applied : TSettingsResult::TextNotUnderstood;
}

void TSerialPort::Purge(bool output, bool input) const {
  if (!device_) return;
  const HANDLE port = device_->port.Get();
  if (output) {
    std::lock_guard guard(device_->writeLock);
    Abandon(port, device_->write);
    PurgeComm(port, PURGE_TXABORT | PURGE_TXCLEAR);
  }
  // No read is ever left pending (they return at once), so clearing the queue is enough.
  if (input) PurgeComm(port, PURGE_RXCLEAR);
}

std::size_t TSerialPort::BytesWaiting() const {
  if (!device_) return 0;
  DWORD errors = 0;
  COMSTAT stat{};
  if (!ClearCommError(device_->port.Get(), &errors, &stat)) return 0;
  return stat.cbInQue;
}

std::optional<std::size_t> TSerialPort::Read(std::uint8_t* buffer, std::size_t size) const {
  const HANDLE port = device_->port.Get();
  TOverlapped& op = device_->read;
  op.Prepare();
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, kQueueSize));
  DWORD n = 0;
  if (!ReadFile(port, buffer, want, &n, &op.ov)) {
    if (GetLastError() != ERROR_IO_PENDING) return std::nullopt;
    // The read timeouts make it end at once with what has arrived.
    if (!GetOverlappedResult(port, &op.ov, &n, TRUE)) {
      return GetLastError() == ERROR_OPERATION_ABORTED ? std::optional<std::size_t>(0)
                                                       : std::nullopt;
    }
  }
  return static_cast<std::size_t>(n);
}

std::optional<std::size_t> TSerialPort::Write(const std::uint8_t* bytes, std::size_t size) const {
  TDevice& d = *device_;
  std::lock_guard guard(d.writeLock);
  // One write in flight at a time, from a buffer of our own: the port's queue is full while
  // it has not ended.
  if (!d.SettleWriteLocked()) return 0;
  if (d.writeFailed) return std::nullopt;
  if (size == 0) return 0;
  d.writeBuffer.assign(bytes, bytes + std::min<std::size_t>(size, kQueueSize));
  d.write.Prepare();
  const DWORD length = static_cast<DWORD>(d.writeBuffer.size());
  if (!WriteFile(d.port.Get(), d.writeBuffer.data(), length, nullptr, &d.write.ov)) {
    if (GetLastError() != ERROR_IO_PENDING) return std::nullopt;
    d.write.pending = true;
  }
  return d.writeBuffer.size();
}

TPortWait TSerialPort::WaitReadable(const TEvent& stop, std::int64_t limitMs) const {
  TDevice& d = *device_;
  const HANDLE port = d.port.Get();
  const auto deadline =
      GetTickCount64() + static_cast<ULONGLONG>(std::max<std::int64_t>(0, limitMs));
  const auto left = [&]() -> std::int64_t {
    if (limitMs == kInfinite) return kInfinite;
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<std::int64_t>(deadline - now);
  };
  for (;;) {
    if (stop.IsSet()) return TPortWait::Stopped;
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(port, &errors, &stat)) return TPortWait::Gone;
    if (stat.cbInQue > 0) return TPortWait::Data;
    if (!d.commEvent.pending) {
      d.commEvent.Prepare();
      if (WaitCommEvent(port, &d.eventMask, &d.commEvent.ov)) continue;
      const DWORD error = GetLastError();
      // Some drivers end an idle wait now and then: it is simply made again.
      if (error == ERROR_OPERATION_ABORTED) continue;
      if (error != ERROR_IO_PENDING) return TPortWait::Gone;
      d.commEvent.pending = true;
      // What arrived while the wait was being made may not raise the event.
      if (ClearCommError(port, &errors, &stat) && stat.cbInQue > 0) return TPortWait::Data;
    }
    const std::int32_t r = win32::WaitForObjectsOrHandle({&stop}, d.commEvent.ov.hEvent, left());
    if (r == 0) return TPortWait::Stopped;
    if (r == kWaitTimeout) return TPortWait::TimedOut;
    if (r != 1) return TPortWait::Gone;
    DWORD n = 0;
    BOOL ended = GetOverlappedResult(port, &d.commEvent.ov, &n, FALSE);
    // Some drivers signal the event a moment before the wait has ended: take its end then.
    if (!ended && GetLastError() == ERROR_IO_INCOMPLETE) {
      ended = GetOverlappedResult(port, &d.commEvent.ov, &n, TRUE);
    }
    d.commEvent.pending = false;
    if (!ended && GetLastError() != ERROR_OPERATION_ABORTED) return TPortWait::Gone;
  }
}

TPortWait TSerialPort::WaitWritable(const TEvent& stop, std::int64_t limitMs) const {
  TDevice& d = *device_;
  {
    std::lock_guard guard(d.writeLock);
    if (d.SettleWriteLocked()) return d.writeFailed ? TPortWait::Gone : TPortWait::Data;
  }
  const std::int32_t r = win32::WaitForObjectsOrHandle({&stop}, d.write.ov.hEvent, limitMs);
  if (r == 0) return TPortWait::Stopped;
  if (r == kWaitTimeout) return TPortWait::TimedOut;
  if (r != 1) return TPortWait::Gone;
  std::lock_guard guard(d.writeLock);
  if (!d.SettleWriteLocked()) return TPortWait::TimedOut;
  return d.writeFailed ? TPortWait::Gone : TPortWait::Data;
}

}  // namespace zqv
