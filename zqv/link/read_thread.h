#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "zqv/link/event.h"
#include "zqv/link/memory_stream.h"
#include "zqv/link/thread.h"

namespace zqv {

// Data phases of the link.
inline constexpr std::uint8_t kModeCommand = 0;
inline constexpr std::uint8_t kModeReceive = 1;
inline constexpr std::uint8_t kModeTransmit = 2;

// The only reader of the port: DLE-decodes what arrives, builds the modem's answers, recognises
// its result codes and collects voice data and DLE codes. The decoder runs without the thread
// too: HandleBlock can be fed bytes directly.
class TReadThread final : public TThread {
 public:
  TReadThread();
  ~TReadThread() override;

  // Wiring, given by the link before the thread starts.
  int FCommHandle = -1;
  const TEvent* FStopEvent = nullptr;
  TEvent* FCodeEvent = nullptr;
  TEvent* FResponseEvent = nullptr;
  TEvent* FCommandModeEvent = nullptr;
  TEvent* FTransmitEvent = nullptr;
  TEvent* FRingEvent = nullptr;
  // Set when the thread ends for any reason but FStopEvent: the far end hung up, the port
  // reported an error or end of file, so nothing more will be received.
  TEvent* FGoneEvent = nullptr;

  // Texts not yet matched or taken keep only their newest kPendingTextLimit bytes: a modem that
  // floods the port would otherwise grow them without end. Far more than the longest result
  // code, so matching never misses one.
  static constexpr std::size_t kPendingTextLimit = 64 * 1024;

  // Read-thread state.
  bool FDlePending = false;
  std::string FLine;
  std::string FExtraPattern = "\r\nOK\r\n";
  std::atomic<std::uint8_t> FMode{kModeCommand};
  std::atomic<std::uint8_t> FPendingMode{kModeCommand};

  void HandleBlock(const std::uint8_t* bytes, std::size_t count);

  // Shared with other threads; each is one step under the data lock.
  std::string TakeResponse();
  std::string TakeCodes();
  std::size_t ReceivedSize() const { return receivedSize_.load(); }
  void ClearReceived();
  // A copy of the voice data received so far.
  std::string ReceivedData() const;
  // What FResponse holds now, without taking it.
  std::string PeekResponse() const;

 protected:
  void Execute() override;

 private:
  void DecodeByte(std::uint8_t byte);
  void HandleDataByte(std::uint8_t byte);
  void HandleCode(std::uint8_t code);
  void ResultCode(std::int32_t index);

  mutable std::mutex dataLock_;  // FResponse, FCodes, FReceived
  std::string FResponse;
  std::string FCodes;
  TMemoryStream FReceived;
  std::atomic<std::size_t> receivedSize_{0};
  std::string patterns_;
  std::size_t longestPattern_ = 0;
  bool endsPattern_[256] = {};  // bytes that end some pattern
};

}  // namespace zqv
