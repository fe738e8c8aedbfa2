#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "zqv/protocol/dle.h"
#include "zqv/protocol/result_codes.h"

namespace zqv {

// Data phases of the link.
inline constexpr std::uint8_t kModeCommand = 0;
inline constexpr std::uint8_t kModeReceive = 1;
inline constexpr std::uint8_t kModeTransmit = 2;

// What a decoded byte asks the link to signal. The link raises them in this order: the code,
// the command-mode change, the ring or the transmit start, the response.
enum TReceiveSignal : std::uint8_t {
  rsCode = 1,
  rsCommandModeReset = 2,
  rsCommandModeSet = 4,
  rsRing = 8,
  rsTransmit = 16,
  rsResponse = 32,
};

// What arrives from the modem, taken apart: DLE decoding, the modem's answers built up line by
// line until a result code ends them, the DLE codes, and the voice data of a receive. The
// mode fields are atomic because other threads look at them while the link runs; everything
// else belongs to whoever feeds the bytes.
class TReceiveDecoder {
 public:
  struct TFeed {
    std::size_t Used;      // bytes taken from the front of the span
    std::uint8_t Signals;  // TReceiveSignal bits raised by the last byte taken
  };

  // Texts not yet matched or taken keep only their newest kPendingTextLimit bytes: a modem that
  // floods the port would otherwise grow them without end. Far more than the longest result
  // code, so matching never misses one.
  static constexpr std::size_t kPendingTextLimit = 64 * 1024;
  // Received data not yet taken keeps at most this much; what comes past it is counted, not
  // kept. A receive's taker drains it as it comes, so only one that never takes reaches it.
  static constexpr std::size_t kReceivedLimit = 1024 * 1024;

  // Decodes bytes until one raises signals or all are used.
  TFeed Feed(const std::uint8_t* bytes, std::size_t count);

  std::string FLine;
  // Class 1's answer to a receive that heard another carrier than the one asked for.
  std::string FExtraPattern = "\r\n+FCERROR\r\n";
  std::atomic<std::uint8_t> FMode{kModeCommand};
  std::atomic<std::uint8_t> FPendingMode{kModeCommand};
  // The byte a modem sends after a transmit's CONNECT once it takes the data (XON in fax class
  // 2): the transmit starts on it, not on the CONNECT. 0: it starts on the CONNECT.
  std::atomic<std::uint8_t> FTransmitReady{0};

  // The answers completed by a result code, the codes, and the received data not yet taken.
  std::string FResponse;
  std::string FCodes;
  std::string FReceived;
  // Data bytes received since the last clear, taken or not, and those not kept (past
  // kReceivedLimit).
  std::uint64_t FReceivedTotal = 0;
  std::uint64_t FReceivedDropped = 0;
  void ClearReceived() {
    FReceived.clear();
    FReceivedTotal = 0;
    FReceivedDropped = 0;
  }

 private:
  TFeed FeedVoice(const std::uint8_t* bytes, std::size_t count);
  // One received byte: its signals.
  std::uint8_t Step(std::uint8_t byte);
  std::uint8_t DataByte(std::uint8_t byte);
  std::uint8_t Code(std::uint8_t code);
  void KeepData(const char* bytes, std::size_t count);
  std::uint8_t ResultCode(std::int32_t k);

  TDleDecoder dle_;
  // A transmit's CONNECT came and its FTransmitReady byte has not.
  bool awaitingReady_ = false;
  TResultMatcher matcher_;
};

}  // namespace zqv
