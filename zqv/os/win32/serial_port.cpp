#include "zqv/os/serial_port.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "zqv/os/win32/comm_state.h"
#include "zqv/os/win32/handle.h"
#include "zqv/os/win32/overlapped.h"
#include "zqv/os/win32/port_setup.h"
#include "zqv/os/win32/system_message.h"
#include "zqv/os/win32/wait_handle.h"

namespace zqv {

namespace {

constexpr DWORD kQueueSize = 16384;
// How long closing waits for the system to end each pending operation.
constexpr DWORD kAbandonMs = 1000;
// How long a read that should end at once may stay pending before it is cancelled.
constexpr DWORD kReadSettleMs = 50;

using win32::SystemMessage;
using win32::TOverlapped;

std::wstring Wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());  // device names are ASCII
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

}  // namespace

// The open port. The comm-event wait belongs to the reading thread; the write in flight and
// its buffer are shared with Purge, which the link calls from other threads. The operations are
// held apart from the device, so that one the system has not ended at the close can be left to
// it.
struct TSerialPort::TDevice {
  // Held while the port is open: a second open of the same port in any program of ours is
  // refused, also where the system itself would allow it. Declared first, so that it is
  // released only after the port's handle has closed.
  win32::Handle claim;
  win32::Handle port;
  TOverlapped read;
  std::unique_ptr<TOverlapped> commEvent = std::make_unique<TOverlapped>();
  DWORD eventMask = 0;
  win32::TAbortBudget aborts;
  std::mutex writeLock;
  std::unique_ptr<TOverlapped> write = std::make_unique<TOverlapped>();
  std::vector<std::uint8_t> writeBuffer;
  // What the write that ended wrote, until Write reports it.
  std::optional<std::size_t> written;
  bool writeFailed = false;

  ~TDevice() {
    const HANDLE h = port.Get();
    // Some drivers end a pending comm-event wait only for a new event mask, not for a cancel.
    if (commEvent->pending) SetCommMask(h, 0);
    const bool commEnded = win32::Abandon(h, *commEvent, kAbandonMs);
    bool writeEnded = false;
    {
      std::lock_guard guard(writeLock);
      writeEnded = win32::Abandon(h, *write, kAbandonMs);
    }
    if (commEnded && writeEnded) return;
    // Closing the handle ends what is left; the system may still write to those OVERLAPPEDs
    // until it has, so they are kept for the rest of the process.
    port.Reset();
    if (!commEnded) static_cast<void>(commEvent.release());
    if (!writeEnded) static_cast<void>(write.release());
  }

  // Under writeLock: takes the end of the write in flight; false while it is still in flight.
  bool SettleWriteLocked() {
    if (!write->pending) return true;
    DWORD n = 0;
    if (!GetOverlappedResult(port.Get(), &write->ov, &n, FALSE)) {
      const DWORD error = GetLastError();
      if (error == ERROR_IO_INCOMPLETE) return false;
      // A write ended by a purge is not a failure of the line.
      if (error != ERROR_OPERATION_ABORTED) writeFailed = true;
    }
    write->pending = false;
    written = n;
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
  // Reads return at once with what has arrived; readiness comes from the comm events.
  if (const auto refused = win32::SetUpPort(port, kQueueSize)) {
    return Fail(TOpenResult::CannotOpen, path.string() + ": " + *refused);
  }
  device_ = std::move(opened);
  return TOpenResult::Opened;
}

void TSerialPort::Close() {
  device_.reset();  // the pending operations end before the handle closes
}

std::optional<TLineSettings> TSerialPort::CurrentSettings() const {
  if (!device_) return std::nullopt;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(device_->port.Get(), &dcb)) return std::nullopt;
  return win32::SettingsOf(dcb);
}

TSerialPort::TSettingsResult TSerialPort::ApplySettings(const TLineSettings& settings,
                                                        std::uint8_t flowControl) {
  if (!device_) return TSettingsResult::DeviceRefused;
  const HANDLE port = device_->port.Get();
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(port, &dcb)) return TSettingsResult::DeviceRefused;
  const TLineSettings current = win32::SettingsOf(dcb);
  win32::SetLinkState(dcb, settings, flowControl);
  if (!SetCommState(port, &dcb)) {
    // A driver that does not take the rate keeps the previous one with the rest set.
    dcb.BaudRate = current.Baud;
    if (settings.Baud == current.Baud || !SetCommState(port, &dcb)) {
      return TSettingsResult::DeviceRefused;
    }
    return TSettingsResult::RateRefused;
  }
  return TSettingsResult::Applied;
}

void TSerialPort::Purge(bool output, bool input) const {
  if (!device_) return;
  const HANDLE port = device_->port.Get();
  if (output) {
    TDevice& d = *device_;
    std::lock_guard guard(d.writeLock);
    // The write in flight is dropped, as a purge drops what waits in the system's queue: it
    // counts as written.
    const bool inFlight = d.write->pending;
    if (win32::Abandon(port, *d.write, kAbandonMs) && inFlight) d.written = d.writeBuffer.size();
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
  if (ReadFile(port, buffer, want, &n, &op.ov)) return static_cast<std::size_t>(n);
  if (GetLastError() != ERROR_IO_PENDING) return std::nullopt;
  // The read timeouts should end it at once with what has arrived, but a read that finds the
  // queue empty (a purge came after the wait saw data) may wait for the next byte (Wine's
  // pty-backed ports do): one that has not ended soon is cancelled, keeping what it read.
  if (WaitForSingleObject(op.ov.hEvent, kReadSettleMs) != WAIT_OBJECT_0) {
    CancelIoEx(port, &op.ov);
  }
  if (!GetOverlappedResult(port, &op.ov, &n, TRUE)) {
    if (GetLastError() != ERROR_OPERATION_ABORTED) return std::nullopt;
  }
  return static_cast<std::size_t>(n);
}

// A count is reported once the bytes are written. A write that has not ended at once reports 0
// and stays in flight; the caller offers the same bytes again (after WaitWritable) and is then
// told how many of them it wrote.
std::optional<std::size_t> TSerialPort::Write(const std::uint8_t* bytes, std::size_t size) const {
  TDevice& d = *device_;
  std::lock_guard guard(d.writeLock);
  if (!d.SettleWriteLocked()) return 0;
  if (d.writeFailed) return std::nullopt;
  if (d.written) return std::exchange(d.written, std::nullopt);
  if (size == 0) return 0;
  // From a buffer of our own, which the write in flight holds until it ends.
  d.writeBuffer.assign(bytes, bytes + std::min<std::size_t>(size, kQueueSize));
  TOverlapped& op = *d.write;
  op.Prepare();
  const DWORD length = static_cast<DWORD>(d.writeBuffer.size());
  if (WriteFile(d.port.Get(), d.writeBuffer.data(), length, nullptr, &op.ov)) {
    DWORD n = 0;
    if (!GetOverlappedResult(d.port.Get(), &op.ov, &n, FALSE)) return std::nullopt;
    return n;
  }
  if (GetLastError() != ERROR_IO_PENDING) return std::nullopt;
  op.pending = true;
  return 0;
}

TPortWait TSerialPort::WaitReadable(const TEvent& stop, std::int64_t limitMs) const {
  TDevice& d = *device_;
  const HANDLE port = d.port.Get();
  TOverlapped& commEvent = *d.commEvent;
  const auto deadline =
      GetTickCount64() + static_cast<ULONGLONG>(std::max<std::int64_t>(0, limitMs));
  const auto left = [&]() -> std::int64_t {
    if (limitMs == kInfinite) return kInfinite;
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<std::int64_t>(deadline - now);
  };
  // Set when the last pass ended without data and without blocking: the next is made within
  // the limit, and within the budget of such ends.
  bool endedAtOnce = false;
  for (;;) {
    if (stop.IsSet()) return TPortWait::Stopped;
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(port, &errors, &stat)) return TPortWait::Gone;
    if (stat.cbInQue > 0) return TPortWait::Data;
    if (endedAtOnce) {
      if (!d.aborts.Take(GetTickCount64())) return TPortWait::Gone;
      if (left() == 0) return TPortWait::TimedOut;
      endedAtOnce = false;
    }
    if (!commEvent.pending) {
      commEvent.Prepare();
      if (WaitCommEvent(port, &d.eventMask, &commEvent.ov)) {
        endedAtOnce = true;
        continue;
      }
      const DWORD error = GetLastError();
      // Some drivers end an idle wait now and then: it is simply made again.
      if (error == ERROR_OPERATION_ABORTED) {
        endedAtOnce = true;
        continue;
      }
      if (error != ERROR_IO_PENDING) return TPortWait::Gone;
      commEvent.pending = true;
      // What arrived while the wait was being made may not raise the event.
      if (ClearCommError(port, &errors, &stat) && stat.cbInQue > 0) return TPortWait::Data;
    }
    const std::int32_t r = win32::WaitForObjectsOrHandle({&stop}, commEvent.ov.hEvent, left());
    if (r == 0) return TPortWait::Stopped;
    if (r == kWaitTimeout) return TPortWait::TimedOut;
    if (r != 1) return TPortWait::Gone;
    DWORD n = 0;
    BOOL ended = GetOverlappedResult(port, &commEvent.ov, &n, FALSE);
    // Some drivers signal the event a moment before the wait has ended: take its end then.
    if (!ended && GetLastError() == ERROR_IO_INCOMPLETE) {
      ended = GetOverlappedResult(port, &commEvent.ov, &n, TRUE);
    }
    commEvent.pending = false;
    if (!ended) {
      if (GetLastError() != ERROR_OPERATION_ABORTED) return TPortWait::Gone;
      endedAtOnce = true;
    }
  }
}

TPortWait TSerialPort::WaitWritable(const TEvent& stop, std::int64_t limitMs) const {
  TDevice& d = *device_;
  // A set stop wins over a port that is writable already, as it does for the reads.
  if (stop.IsSet()) return TPortWait::Stopped;
  {
    std::lock_guard guard(d.writeLock);
    if (d.SettleWriteLocked()) return d.writeFailed ? TPortWait::Gone : TPortWait::Data;
  }
  const std::int32_t r = win32::WaitForObjectsOrHandle({&stop}, d.write->ov.hEvent, limitMs);
  if (r == 0) return TPortWait::Stopped;
  if (r == kWaitTimeout) return TPortWait::TimedOut;
  if (r != 1) return TPortWait::Gone;
  std::lock_guard guard(d.writeLock);
  if (!d.SettleWriteLocked()) return TPortWait::TimedOut;
  return d.writeFailed ? TPortWait::Gone : TPortWait::Data;
}

}  // namespace zqv
