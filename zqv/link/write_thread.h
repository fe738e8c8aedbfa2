#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "zqv/link/stream_cut.h"
#include "zqv/os/event.h"
#include "zqv/os/message_queue.h"
#include "zqv/os/serial_port.h"
#include "zqv/os/thread.h"

namespace zqv {

// The only writer to the port: writes each posted block whole, in posting order, and reports
// every completed block to the control thread.
class TWriteThread final : public TThread {
 public:
  TWriteThread();
  ~TWriteThread() override;

  const TSerialPort* FCommHandle = nullptr;
  const TEvent* FStopEvent = nullptr;
  std::shared_ptr<TMessageQueue> FControlThreadId;  // receiver of UM_WRITTEN
  // While it is true a completed block is reported with UM_WRITTEN: a running stream makes its
  // next chunk on it, and with no stream the report would only wake the control thread.
  // Unset: every block is reported.
  const std::atomic<bool>* FStreaming = nullptr;
  // Where an early end cuts the chunks queued ahead; unset: every block is written whole.
  TStreamCut* FCut = nullptr;
  // Longest single wait for the port to take more bytes; the rest is then written on.
  std::int64_t FWriteTimeoutMs = 65000;

  // True when the whole block was written (and UM_WRITTEN posted while a stream runs); false
  // when the write failed or the link is stopping.
  bool WriteBlock(const std::uint8_t* block, std::size_t length);
  // A UM_WRITE: its block, less what an early end of its stream cut.
  bool WriteMessage(const TMessage& message);

 protected:
  void Execute() override;
};

}  // namespace zqv
