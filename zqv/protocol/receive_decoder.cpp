#include "zqv/protocol/receive_decoder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zqv {

namespace {

// Past the limit the oldest bytes go, down to half of it, so that appends stay linear.
void KeepNewest(std::string& text) {
  if (text.size() > TReceiveDecoder::kPendingTextLimit) {
    text.erase(0, text.size() - TReceiveDecoder::kPendingTextLimit / 2);
  }
}

}  // namespace

TReceiveDecoder::TFeed TReceiveDecoder::Feed(const std::uint8_t* bytes, std::size_t count) {
  if (matcher_.Empty()) matcher_ = TResultMatcher(std::string(ResultPatterns) + FExtraPattern);
  // Only a byte that raises signals changes the mode, and Feed returns after it.
  if (FMode == kModeReceive) return FeedVoice(bytes, count);
  for (std::size_t i = 0; i < count; ++i) {
    if (const std::uint8_t signals = Step(bytes[i]); signals != 0) return {i + 1, signals};
  }
  return {count, 0};
}

TReceiveDecoder::TFeed TReceiveDecoder::FeedVoice(const std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
  while (i < count) {
    // Voice data up to the next DLE raises nothing and goes to FReceived as one run.
    if (!dle_.Pending() && bytes[i] != DLE) {
      const auto* dle = static_cast<const std::uint8_t*>(std::memchr(bytes + i, DLE, count - i));
      const std::size_t end = dle != nullptr ? static_cast<std::size_t>(dle - bytes) : count;
      KeepData(reinterpret_cast<const char*>(bytes + i), end - i);
      i = end;
      continue;
    }
    if (const std::uint8_t signals = Step(bytes[i++]); signals != 0) return {i, signals};
  }
  return {count, 0};
}

std::uint8_t TReceiveDecoder::Step(std::uint8_t byte) {
  const TDleDecoder::TStep step = dle_.Step(byte);
  if (step.IsCode) return Code(step.Byte);
  std::uint8_t signals = 0;
  for (std::uint8_t k = 0; k < step.DataCount; ++k) signals |= DataByte(step.Byte);
  return signals;
}

std::uint8_t TReceiveDecoder::DataByte(std::uint8_t byte) {
  if (FMode == kModeReceive) {
    const char data = static_cast<char>(byte);
    KeepData(&data, 1);
    return 0;
  }
  if (awaitingReady_ && byte == FTransmitReady) {
    awaitingReady_ = false;
    return rsTransmit;
  }
  FLine.push_back(static_cast<char>(byte));
  KeepNewest(FLine);
  std::int32_t k = matcher_.AtEnd(FLine);
  if (k == rcNone && std::string_view(FLine).ends_with(NoAnswerCode)) k = rcNoAnswer;
  return k != rcNone ? ResultCode(k) : 0;
}

std::uint8_t TReceiveDecoder::ResultCode(std::int32_t k) {
  std::uint8_t signals = rsResponse;
  awaitingReady_ = false;
  if (k == rcConnect) {
    signals |= rsCommandModeReset;
  } else {
    signals |= rsCommandModeSet;
    FPendingMode = kModeCommand;
  }
  switch (k) {
    case rcOk:
    case rcVcon:
    case rcExtra:
      FMode = kModeCommand;
      break;
    case rcRing:
      signals |= rsRing;
      break;
    case rcConnect:
      if (FPendingMode == kModeTransmit) {
        awaitingReady_ = FTransmitReady != 0;
        if (!awaitingReady_) signals |= rsTransmit;
      }
      FMode = FPendingMode.load();
      break;
    default:
      break;
  }
  FResponse += FLine;
  KeepNewest(FResponse);
  FLine.clear();
  return signals;
}

void TReceiveDecoder::KeepData(const char* bytes, std::size_t count) {
  FReceivedTotal += count;
  const std::size_t room = kReceivedLimit - std::min(FReceived.size(), kReceivedLimit);
  const std::size_t kept = std::min(room, count);
  FReceived.append(bytes, kept);
  FReceivedDropped += count - kept;
}

std::uint8_t TReceiveDecoder::Code(std::uint8_t code) {
  if (code == ETX) {
    FCodes.assign(1, static_cast<char>(ETX));
    FMode = kModeCommand;
    FPendingMode = kModeCommand;
    return rsCode | rsCommandModeSet;
  }
  FCodes.push_back(static_cast<char>(code));
  KeepNewest(FCodes);
  return rsCode;
}

}  // namespace zqv
