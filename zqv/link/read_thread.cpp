#include "zqv/link/read_thread.h"

namespace zqv {

TReadThread::TReadThread() = default;

TReadThread::~TReadThread() {
  WaitFor();
}

void TReadThread::Execute() {
  // One read takes what a pseudo-terminal or a serial driver hands over at once (4 KiB), so a
  // stream costs one wait and one read per piece the driver delivers.
  std::uint8_t buffer[4096];
  for (;;) {
    const TPortWait r = FCommHandle->WaitReadable(*FStopEvent, kInfinite);
    if (r != TPortWait::Data || FStopEvent->IsSet()) break;
    const std::optional<std::size_t> n = FCommHandle->Read(buffer, sizeof buffer);
    if (!n) break;  // end of file or a failed read: the line hung up
    if (*n == 0) continue;
    // A lone NUL read is line noise between commands; within a receive it is data.
    if (*n == 1 && buffer[0] == 0 && FDecoder.FMode == kModeCommand) continue;
    HandleBlock(buffer, *n);
  }
  FCommHandle->Purge(false, true);
  if (!FStopEvent->IsSet()) FGoneEvent->Set();
}

void TReadThread::HandleBlock(const std::uint8_t* bytes, std::size_t count) {
  std::lock_guard guard(dataLock_);
  while (count > 0) {
    const std::uint64_t before = FDecoder.FReceivedTotal;
    const TReceiveDecoder::TFeed fed = FDecoder.Feed(bytes, count);
    bytes += fed.Used;
    count -= fed.Used;
    // The size first: a waiter woken by the end of a receive reads it at once.
    receivedSize_.store(static_cast<std::size_t>(FDecoder.FReceivedTotal));
    // Before the signals: a receive's end finds its last data announced.
    if (FDataEvent && FDecoder.FReceivedTotal != before) FDataEvent->Set();
    if (fed.Signals != 0) Raise(fed.Signals);
  }
}

void TReadThread::Raise(std::uint8_t raised) {
  if (raised & rsCode) FCodeEvent->Set();
  if (raised & rsCommandModeReset) FCommandModeEvent->Reset();
  if (raised & rsCommandModeSet) FCommandModeEvent->Set();
  if (raised & rsRing) FRingEvent->Set();
  if (raised & rsTransmit) FTransmitEvent->Set();
  if (raised & rsResponse) FResponseEvent->Set();
}

std::string TReadThread::TakeResponse() {
  std::lock_guard guard(dataLock_);
  std::string text;
  text.swap(FDecoder.FResponse);
  return text;
}

std::string TReadThread::TakeCodes() {
  std::lock_guard guard(dataLock_);
  std::string codes;
  codes.swap(FDecoder.FCodes);
  return codes;
}

void TReadThread::ClearReceived() {
  std::lock_guard guard(dataLock_);
  FDecoder.ClearReceived();
  receivedSize_.store(0);
}

std::string TReadThread::TakeReceived() {
  std::lock_guard guard(dataLock_);
  std::string data;
  data.swap(FDecoder.FReceived);
  return data;
}

std::uint64_t TReadThread::ReceivedDropped() const {
  std::lock_guard guard(dataLock_);
  return FDecoder.FReceivedDropped;
}

void TReadThread::ForceCommandMode() {
  {
    std::lock_guard guard(dataLock_);
    FDecoder.FPendingMode = kModeCommand;
    FDecoder.FMode = kModeCommand;
  }
  if (FCommandModeEvent) FCommandModeEvent->Set();
}

std::string TReadThread::ReceivedData() const {
  std::lock_guard guard(dataLock_);
  return FDecoder.FReceived;
}

}  // namespace zqv
