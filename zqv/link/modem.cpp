#include "zqv/link/modem.h"

#include <cstring>
#include <system_error>

#include "zqv/link/control_thread.h"
#include "zqv/link/link_messages.h"
#include "zqv/link/port_settings.h"
#include "zqv/link/read_thread.h"
#include "zqv/link/write_thread.h"

namespace zqv {

TModem::TModem(std::filesystem::path lockDirectory)
    : FStopEvent(std::make_unique<TEvent>()), FCommHandle(std::move(lockDirectory)) {}

TModem::~TModem() {
  Close();
}

bool TModem::IsOpen() const {
  std::lock_guard guard(linkLock_);
  return FCommHandle.IsOpen();
}

void TModem::SetPortName(const std::string& name) {
  std::lock_guard guard(linkLock_);
  FPortName = name;
}

std::string TModem::PortName() const {
  std::lock_guard guard(linkLock_);
  return FPortName;
}

void TModem::SetSpinMicroseconds(std::uint32_t us) {
  std::lock_guard guard(linkLock_);
  spinUs_ = WaitsCanSpin() ? us : 0;
}

std::uint32_t TModem::SpinMicroseconds() const {
  std::lock_guard guard(linkLock_);
  return spinUs_;
}

void TModem::SetChunksAhead(std::size_t chunks) {
  std::lock_guard guard(linkLock_);
  chunksAhead_ = chunks;
}

std::size_t TModem::ChunksAhead() const {
  std::lock_guard guard(linkLock_);
  return chunksAhead_;
}

bool TModem::Open() {
  std::lock_guard guard(linkLock_);
  // Closing sets the stop event, so an open link is closed before the event is reset: the new
  // threads must not start already told to stop.
  if (FCommHandle.IsOpen() || FReadThread || FWriteThread || FControlThread) CloseLocked();
  if (FStopEvent) FStopEvent->Reset();

  switch (FCommHandle.Open(FPortName)) {
    case TSerialPort::TOpenResult::Opened:
      break;
    case TSerialPort::TOpenResult::NotCharacterDevice:
      throw ECommsError("File handle is not a comm handle. ", FCommHandle.OpenFailure());
    case TSerialPort::TOpenResult::CannotOpen:
      throw ECommsError("Error opening com port", FCommHandle.OpenFailure());
  }
  ApplySettingsLocked();
  FCommandModeEvent.Set();
  FCodeEvent.Reset();
  if (!FStopEvent) {
    FCommHandle.Close();
    return false;
  }
  FReadThread = std::make_unique<TReadThread>();
  FReadThread->FCommHandle = &FCommHandle;
  FReadThread->FStopEvent = FStopEvent.get();
  FReadThread->FCodeEvent = &FCodeEvent;
  FReadThread->FResponseEvent = &FResponseEvent;
  FReadThread->FCommandModeEvent = &FCommandModeEvent;
  FReadThread->FTransmitEvent = &FTransmitEvent;
  FReadThread->FRingEvent = &FRingEvent;
  FReadThread->FGoneEvent = &FGoneEvent;
  FReadThread->FDataEvent = &FDataEvent;
  FReadThread->SetPriority(TThreadPriority::TimeCritical);
  FReadThread->SetSpinMicroseconds(spinUs_);
  FReadThread->SetName("zqv-read");
  FTransmitEvent.Reset();
  // Only a port that opened is no longer gone; a failed open leaves it so.
  FGoneEvent.Reset();

  FWriteThread = std::make_unique<TWriteThread>();
  FWriteThread->FCommHandle = &FCommHandle;
  FWriteThread->FStopEvent = FStopEvent.get();
  FWriteThread->FWriteTimeoutMs = FTimeouts.WriteTotalTimeoutConstant;
  FWriteThread->SetPriority(TThreadPriority::TimeCritical);
  FWriteThread->SetSpinMicroseconds(spinUs_);
  FWriteThread->SetName("zqv-write");

  FControlThread = std::make_unique<TControlThread>();
  FControlThread->FStopEvent = FStopEvent.get();
  FControlThread->FTransmitEvent = &FTransmitEvent;
  FControlThread->FResponseEvent = &FResponseEvent;
  FControlThread->FWriteThreadId = FWriteThread->Queue();
  FControlThread->FChunksAhead = chunksAhead_;
  FControlThread->SetPriority(TThreadPriority::TimeCritical);
  FControlThread->SetSpinMicroseconds(spinUs_);
  FControlThread->SetName("zqv-control");

  FWriteThread->FControlThreadId = FControlThread->Queue();
  FWriteThread->FStreaming = &FControlThread->FSending;
  FWriteThread->FCut = &FControlThread->FCut;
  FCommHandle.Purge(true, true);

  // Threads are created when they start; a failure there is the creation failure.
  struct Start {
    TThread* thread;
    const char* message;
  };
  for (const Start& start : {Start{FReadThread.get(), "Unable to create Read thread"},
                             Start{FWriteThread.get(), "Unable to create Write thread"},
                             Start{FControlThread.get(), "Unable to create write thread"}}) {
    try {
      start.thread->Resume();
    } catch (const std::system_error&) {
      throw ECommsError(start.message);
    }
  }
  WaitForObjects({FStopEvent.get()}, 100);
  return true;
}

void TModem::Close() {
  std::lock_guard guard(linkLock_);
  CloseLocked();
}

void TModem::CloseLocked() {
  if (!FCommHandle.IsOpen()) return;
  FCommHandle.Purge(true, true);
  StopThreads();
  FCommHandle.Close();
}

void TModem::StopThreads() {
  if (FStopEvent) FStopEvent->Set();
  auto stop = [](auto& thread) {
    if (!thread) return;
    thread->WaitFor(500);
    thread.reset();  // waits without limit if the thread has still not ended
  };
  stop(FReadThread);
  stop(FWriteThread);
  stop(FControlThread);
}

void TModem::SetSettings(const std::string& text) {
  std::lock_guard guard(linkLock_);
  FSettings = text;
  if (FCommHandle.IsOpen()) ApplySettingsLocked();
}

void TModem::ApplySettingsLocked() {
  ApplySettingsText(FCommHandle, FSettings, FFlowControl);
}

void TModem::Send(const std::string& text) {
  std::lock_guard guard(linkLock_);
  SendLocked(text);
}

void TModem::SendLocked(const std::string& text) {
  if (text.empty() || !FControlThread) return;
  TBlock block = MakeBlock(text.size() + 1);
  std::memcpy(block.data(), text.data(), text.size());
  FControlThread->Queue()->Post(
      TMessage{control_queue::UM_COMMAND, text.size(), 0, std::move(block)});
}

void TModem::StartReceive(const std::string& command) {
  std::lock_guard guard(linkLock_);
  if (!FReadThread || !FControlThread) return;
  FCommandModeEvent.Reset();
  FTransmitData.Clear();
  FControlThread->ClearSendData();
  FReadThread->ClearReceived();
  FDataEvent.Reset();
  FReadThread->FDecoder.FPendingMode = kModeReceive;
  SendLocked(command + "\r");
}

void TModem::StartTransmit(const std::string& command, std::uint8_t readyByte) {
  std::lock_guard guard(linkLock_);
  if (!FReadThread || !FControlThread) return;
  FCommandModeEvent.Reset();
  if (FTransmitData.Size() == 0) return;
  FControlThread->ClearSendData();
  FReadThread->ClearReceived();
  FControlThread->FillSendData(FTransmitData);
  FReadThread->FDecoder.FTransmitReady = readyByte;
  FReadThread->FDecoder.FPendingMode = kModeTransmit;
  SendLocked(command + "\r");
}

void TModem::AbortReceive() {
  std::lock_guard guard(linkLock_);
  if (!FControlThread) return;
  TBlock block(receiveAbort_.begin(), receiveAbort_.end());
  FControlThread->Queue()->Post(
      TMessage{control_queue::UM_STOPRECEIVE, block.size(), 0, std::move(block)});
}

void TModem::SetReceiveAbort(const std::string& bytes) {
  std::lock_guard guard(linkLock_);
  receiveAbort_ = bytes;
}

std::string TModem::TakeResponse() {
  std::lock_guard guard(linkLock_);
  return FReadThread ? FReadThread->TakeResponse() : std::string();
}

std::string TModem::TakeCodes() {
  std::lock_guard guard(linkLock_);
  return FReadThread ? FReadThread->TakeCodes() : std::string();
}

std::uint8_t TModem::LinkMode() const {
  std::lock_guard guard(linkLock_);
  return FReadThread ? FReadThread->FDecoder.FMode.load() : kModeCommand;
}

std::size_t TModem::ReceivedSize() const {
  std::lock_guard guard(linkLock_);
  return FReadThread ? FReadThread->ReceivedSize() : 0;
}

std::string TModem::ReceivedData() const {
  std::lock_guard guard(linkLock_);
  return FReadThread ? FReadThread->ReceivedData() : std::string();
}

std::string TModem::TakeReceived() {
  std::lock_guard guard(linkLock_);
  return FReadThread ? FReadThread->TakeReceived() : std::string();
}

std::uint64_t TModem::ReceivedDropped() const {
  std::lock_guard guard(linkLock_);
  return FReadThread ? FReadThread->ReceivedDropped() : 0;
}

void TModem::ForceCommandMode() {
  std::lock_guard guard(linkLock_);
  if (FReadThread) FReadThread->ForceCommandMode();
}

void TModem::SetTerminator(std::uint8_t terminator) {
  std::lock_guard guard(linkLock_);
  if (FControlThread) FControlThread->FTerminator = terminator;
}

std::optional<std::uint8_t> TModem::EndTransmitNow() {
  std::lock_guard guard(linkLock_);
  if (!FControlThread || !FReadThread) return std::nullopt;
  try {
    FControlThread->MoveSendDataToEnd();
  } catch (...) {
  }
  return FReadThread->FDecoder.FMode.load();
}

}  // namespace zqv
