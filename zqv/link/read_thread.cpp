#include "zqv/link/read_thread.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "zqv/link/link_messages.h"
#include "zqv/link/result_codes.h"

namespace zqv {

namespace {

// Past the limit the oldest bytes go, down to half of it, so that appends stay linear.
void KeepNewest(std::string& text) {
  if (text.size() > TReadThread::kPendingTextLimit) {
    text.erase(0, text.size() - TReadThread::kPendingTextLimit / 2);
  }
}

}  // namespace

TReadThread::TReadThread() = default;

TReadThread::~TReadThread() {
  WaitFor();
}

void TReadThread::Execute() {
  std::uint8_t buffer[512];
  for (;;) {
    short revents = 0;
    const std::int32_t r =
        WaitForObjectsOrFd({FStopEvent}, FCommHandle, POLLIN, kInfinite, &revents);
    if (r != 1 || FStopEvent->IsSet()) break;
    if ((revents & POLLIN) == 0) break;  // hang-up or error without data: the modem is gone
    const ssize_t n = read(FCommHandle, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      break;
    }
    if (n == 0) break;  // end of file: the line hung up
    if (n == 1 && buffer[0] == 0) continue;
    HandleBlock(buffer, static_cast<std::size_t>(n));
  }
  tcflush(FCommHandle, TCIFLUSH);
  if (!FStopEvent->IsSet()) FGoneEvent->Set();
}

void TReadThread::HandleBlock(const std::uint8_t* bytes, std::size_t count) {
  if (patterns_.empty()) {
    patterns_ = std::string(ResultPatterns) + FExtraPattern;
    longestPattern_ = LongestPattern(patterns_);
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
      if (patterns_[i] != '|' && (i + 1 == patterns_.size() || patterns_[i + 1] == '|')) {
        endsPattern_[static_cast<std::uint8_t>(patterns_[i])] = true;
      }
    }
  }
  std::lock_guard guard(dataLock_);
  for (std::size_t i = 0; i < count; ++i) DecodeByte(bytes[i]);
}

void TReadThread::DecodeByte(std::uint8_t byte) {
  if (!FDlePending) {
    if (byte == DLE) {
      FDlePending = true;
    } else {
      HandleDataByte(byte);
    }
    return;
  }
  FDlePending = false;
  if (byte == DLE) {
    HandleDataByte(DLE);
  } else if (byte == SUB) {
    HandleDataByte(DLE);
    HandleDataByte(DLE);
  } else {
    HandleCode(byte);
  }
}

void TReadThread::HandleDataByte(std::uint8_t byte) {
  if (FMode == kModeReceive) {
    FReceived.Write(&byte, 1);
    receivedSize_.store(FReceived.Size());
    return;
  }
  FLine.push_back(static_cast<char>(byte));
  KeepNewest(FLine);
  // The line held no result code before this byte, so a new one ends here, with this byte:
  // only a byte that ends a pattern can complete one, and only the tail can hold it. That keeps
  // a long line without result codes linear.
  if (!endsPattern_[byte]) return;
  const std::size_t tail = std::min(FLine.size(), longestPattern_);
  const std::int32_t k =
      MatchResultCode(patterns_, std::string_view(FLine).substr(FLine.size() - tail));
  if (k != rcNone) ResultCode(k);
}

void TReadThread::ResultCode(std::int32_t k) {
  if (k == rcConnect) {
    FCommandModeEvent->Reset();
  } else {
    FCommandModeEvent->Set();
    FPendingMode = kModeCommand;
  }
  switch (k) {
    case rcOk:
    case rcVcon:
    case rcExtra:
      FMode = kModeCommand;
      break;
    case rcRing:
      FRingEvent->Set();
      break;
    case rcConnect:
      if (FPendingMode == kModeTransmit) FTransmitEvent->Set();
      FMode = FPendingMode.load();
      break;
    default:
      break;
  }
  FResponse += FLine;
  KeepNewest(FResponse);
  FLine.clear();
  FResponseEvent->Set();
}

void TReadThread::HandleCode(std::uint8_t code) {
  if (code == ETX) {
    FCodes.assign(1, static_cast<char>(ETX));
    FMode = kModeCommand;
    FPendingMode = kModeCommand;
    FCodeEvent->Set();
    FCommandModeEvent->Set();
    return;
  }
  FCodes.push_back(static_cast<char>(code));
  KeepNewest(FCodes);
  FCodeEvent->Set();
}

std::string TReadThread::TakeResponse() {
  std::lock_guard guard(dataLock_);
  std::string text;
  text.swap(FResponse);
  return text;
}

std::string TReadThread::TakeCodes() {
  std::lock_guard guard(dataLock_);
  std::string codes;
  codes.swap(FCodes);
  return codes;
}

void TReadThread::ClearReceived() {
  std::lock_guard guard(dataLock_);
  FReceived.Clear();
  receivedSize_.store(0);
}

std::string TReadThread::ReceivedData() const {
  std::lock_guard guard(dataLock_);
  return std::string(reinterpret_cast<const char*>(FReceived.Data()), FReceived.Size());
}

std::string TReadThread::PeekResponse() const {
  std::lock_guard guard(dataLock_);
  return FResponse;
}

}  // namespace zqv
