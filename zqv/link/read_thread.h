#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "zqv/os/event.h"
#include "zqv/os/serial_port.h"
#include "zqv/os/thread.h"
#include "zqv/protocol/receive_decoder.h"

namespace zqv {

// The only reader of the port: feeds what arrives to the receive decoder and raises the link's
// events it asks for. The decoder runs without the thread too: HandleBlock can be fed bytes
// directly.
class TReadThread final : public TThread {
 public:
  TReadThread();
  ~TReadThread() override;

  // Wiring, given by the link before the thread starts.
  const TSerialPort* FCommHandle = nullptr;
  const TEvent* FStopEvent = nullptr;
  TEvent* FCodeEvent = nullptr;
  TEvent* FResponseEvent = nullptr;
  TEvent* FCommandModeEvent = nullptr;
  TEvent* FTransmitEvent = nullptr;
  TEvent* FRingEvent = nullptr;
  // Set when the thread ends for any reason but FStopEvent: the far end hung up, the port
  // reported an error or end of file, so nothing more will be received.
  TEvent* FGoneEvent = nullptr;
  // Set when received data came that is not yet taken (none: nobody is told).
  TEvent* FDataEvent = nullptr;

  // The bound the decoder keeps on texts not yet matched or taken.
  static constexpr std::size_t kPendingTextLimit = TReceiveDecoder::kPendingTextLimit;

  // Read-thread state: the line, the modes and what has been taken apart so far. The modes may
  // be read from any thread; the rest only under the data lock or before the thread starts.
  TReceiveDecoder FDecoder;

  void HandleBlock(const std::uint8_t* bytes, std::size_t count);

  // Shared with other threads; each is one step under the data lock.
  std::string TakeResponse();
  std::string TakeCodes();
  // Data bytes received since the last clear, taken or not.
  std::size_t ReceivedSize() const { return receivedSize_.load(); }
  void ClearReceived();
  // A copy of the received data not yet taken.
  std::string ReceivedData() const;
  // Hands over the received data not yet taken; the next call hands what came since.
  std::string TakeReceived();
  // Received bytes that were not kept because nobody took what came before them.
  std::uint64_t ReceivedDropped() const;
  // Ends the data phase in the decoder itself, for a modem that ended it without saying so.
  void ForceCommandMode();

 protected:
  void Execute() override;

 private:
  void Raise(std::uint8_t raised);

  mutable std::mutex dataLock_;  // the decoder's FResponse, FCodes, FReceived
  std::atomic<std::size_t> receivedSize_{0};
};

}  // namespace zqv
