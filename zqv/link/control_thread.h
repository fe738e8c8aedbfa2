#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "zqv/base/memory_stream.h"
#include "zqv/link/stream_cut.h"
#include "zqv/os/event.h"
#include "zqv/os/message_queue.h"
#include "zqv/os/thread.h"

namespace zqv {

// Largest part of the transmit data taken into one chunk.
inline constexpr std::size_t kChunkSize = 4096;

// Decides what is written: forwards commands, sends the bytes that end a receive, and streams the
// transmit data in DLE-stuffed chunks, one for each completed write, closed by DLE and the
// terminator. A stream starts with FChunksAhead chunks queued behind the first, so the write
// thread finds its next chunk ready when a write completes.
class TControlThread final : public TThread {
 public:
  TControlThread();
  ~TControlThread() override;

  const TEvent* FStopEvent = nullptr;
  TEvent* FTransmitEvent = nullptr;
  TEvent* FResponseEvent = nullptr;
  std::shared_ptr<TMessageQueue> FWriteThreadId;  // receiver of UM_WRITE
  // Written by the control thread only; the write thread reports completed blocks while it is
  // true, since only a running stream needs them.
  std::atomic<bool> FSending{false};
  std::atomic<std::uint8_t> FTerminator{3};
  // Chunks queued ahead of the one being written; 0: one chunk in flight. Set before Resume.
  std::size_t FChunksAhead = 1;
  // Shared with the write thread, which drops what an early end cuts.
  TStreamCut FCut;

  // FSendData, each access one step under the send lock.
  void ClearSendData();
  void FillSendData(TMemoryStream& source);
  // Moves FSendData to its end: the stream ends after the chunk in progress, with DLE and the
  // terminator.
  void MoveSendDataToEnd();

  // FTransmitEvent: the stream starts from its first byte with its first chunks.
  void StartStream();
  void NextChunk();

 protected:
  void Execute() override;

 private:
  void Handle(TMessage& message);

  std::mutex sendLock_;
  TMemoryStream FSendData;
  std::uint64_t chunks_ = 0;  // chunks queued so far, for their numbers
};

}  // namespace zqv
