#include "zqv/link/write_thread.h"

#include <algorithm>

#include "zqv/link/link_messages.h"

namespace zqv {

TWriteThread::TWriteThread() = default;

TWriteThread::~TWriteThread() {
  WaitFor();
}

void TWriteThread::Execute() {
  for (;;) {
    std::optional<TMessage> message = OwnQueue().Take();
    if (!message) {
      if (WaitForObjects({FStopEvent, &OwnQueue()}, kInfinite) != 1) break;
      continue;
    }
    if (FStopEvent->IsSet()) break;
    if (message->Message == write_queue::UM_WRITE && !WriteMessage(*message)) break;
  }
  FCommHandle->Purge(true, false);
}

bool TWriteThread::WriteMessage(const TMessage& message) {
  const std::uint8_t* block = message.Block.data();
  auto length = static_cast<std::size_t>(message.WParam);
  const write_queue::TChunkTag chunk = write_queue::ChunkTagOf(message.LParam);
  if (chunk.Number == 0 || FCut == nullptr) return WriteBlock(block, length);
  if (FCut->Drops(chunk.Number)) {
    // Queued ahead of the chunk in progress when the stream was ended: only the stream's end
    // (DLE and the terminator) remains of it.
    const std::size_t kept = chunk.Last ? std::min<std::size_t>(2, length) : 0;
    block += length - kept;
    length = kept;
  }
  const bool written = WriteBlock(block, length);
  FCut->Written(chunk.Number);
  return written;
}

bool TWriteThread::WriteBlock(const std::uint8_t* block, std::size_t length) {
  std::size_t offset = 0;
  std::size_t remainder = length;
  bool full = false;
  do {
    if (full) {
      // The port's queue is full (flow control, or a slow line): wait until it takes more.
      const TPortWait r = FCommHandle->WaitWritable(*FStopEvent, FWriteTimeoutMs);
      if (r == TPortWait::TimedOut) continue;
      if (r != TPortWait::Data) return false;  // stopped, hang-up or error
    }
    const std::optional<std::size_t> n = FCommHandle->Write(block + offset, remainder);
    if (!n) return false;
    if (*n == 0) {
      full = true;
      continue;
    }
    offset += *n;
    remainder -= *n;
    // A short write means the queue is full: wait for room rather than ask again at once.
    full = remainder > 0;
  } while (remainder > 0);
  if (FControlThreadId && (FStreaming == nullptr || FStreaming->load())) {
    FControlThreadId->Post(control_queue::UM_WRITTEN);
  }
  return true;
}

}  // namespace zqv
