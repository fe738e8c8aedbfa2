#include "zqv/link/control_thread.h"

#include <algorithm>
#include <cstring>

#include "zqv/link/link_messages.h"
#include "zqv/os/wait_outcome.h"

namespace zqv {

TControlThread::TControlThread() = default;

TControlThread::~TControlThread() {
  WaitFor();
}

namespace {

enum class TControlWake { Stop, Transmit, Request };

}  // namespace

void TControlThread::Execute() {
  for (;;) {
    const TControlWake wake =
        WaitForOutcome<TControlWake>({{FStopEvent, TControlWake::Stop},
                                      {FTransmitEvent, TControlWake::Transmit},
                                      {&OwnQueue(), TControlWake::Request}},
                                     kInfinite, TControlWake::Stop);
    if (wake == TControlWake::Stop) break;
    if (wake == TControlWake::Transmit) {
      FTransmitEvent->Reset();
      StartStream();
    } else {
      while (std::optional<TMessage> message = OwnQueue().Take()) Handle(*message);
    }
  }
}

void TControlThread::Handle(TMessage& message) {
  switch (message.Message) {
    case control_queue::UM_STOPRECEIVE: {
      // The link names the bytes in the message; without them, "AT\r".
      if (message.WParam > 0 && message.Block.size() >= message.WParam) {
        FWriteThreadId->Post(
            TMessage{write_queue::UM_WRITE, message.WParam, 0, std::move(message.Block)});
        break;
      }
      TBlock block = MakeBlock(4);
      std::memcpy(block.data(), "AT\r", 3);
      FWriteThreadId->Post(TMessage{write_queue::UM_WRITE, 3, 0, std::move(block)});
      break;
    }
    case control_queue::UM_WRITTEN:
      NextChunk();
      break;
    case control_queue::UM_COMMAND:
      FResponseEvent->Reset();
      FWriteThreadId->Post(
          TMessage{write_queue::UM_WRITE, message.WParam, 0, std::move(message.Block)});
      break;
    default:
      break;
  }
}

void TControlThread::StartStream() {
  FSending = true;
  {
    std::lock_guard guard(sendLock_);
    FSendData.SetPosition(0);
    FCut.Restart();
  }
  for (std::size_t i = 0; i <= FChunksAhead && FSending; ++i) NextChunk();
}

void TControlThread::NextChunk() {
  if (!FSending) return;
  // Stuffed straight from the send data into the block that travels: no buffer in between, and
  // no fill, since every byte the block keeps is written here.
  TBlock block;
  std::size_t length = 0;
  bool atEnd = false;
  {
    std::lock_guard guard(sendLock_);
    const std::size_t size = FSendData.Size();
    const std::size_t position = FSendData.Position();
    const std::size_t count = position < size ? std::min(kChunkSize, size - position) : 0;
    block.resize(2 * count + 3);
    if (count > 0) {
      length = StuffDle(FSendData.Data() + position, count, block.data());
      FSendData.SetPosition(position + count);
    }
    atEnd = FSendData.Position() >= size;
  }
  if (atEnd) {
    block[length++] = DLE;
    block[length++] = FTerminator;
    FSending = false;
  }
  block[length] = 0;
  block.resize(length + 1);
  const std::int64_t tag = write_queue::ChunkParam({++chunks_, atEnd});
  FWriteThreadId->Post(TMessage{write_queue::UM_WRITE, length, tag, std::move(block)});
}

void TControlThread::ClearSendData() {
  std::lock_guard guard(sendLock_);
  FSendData.Clear();
}

void TControlThread::FillSendData(TMemoryStream& source) {
  std::lock_guard guard(sendLock_);
  source.SetPosition(0);
  FSendData.Clear();
  FSendData.CopyFrom(source, source.Size());
  FSendData.SetPosition(0);
}

void TControlThread::MoveSendDataToEnd() {
  std::lock_guard guard(sendLock_);
  FSendData.Seek(0, TSeekOrigin::End);
  FCut.Cut();
}

}  // namespace zqv
