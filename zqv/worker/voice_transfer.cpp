#include <optional>

#include "zqv/protocol/dle.h"
#include "zqv/voicefile/record_file.h"
#include "zqv/voicefile/voice_codec.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

namespace {

// Longest wait for the modem to end a receive it was asked to end.
constexpr std::int64_t kReceiveEndMs = 2000;

// The most a record takes from the line: what its limit allows at the codec's line rate, a
// tenth more and two seconds besides, for a modem's clock and its buffers.
std::uint64_t RecordBound(VoiceCodecKind kind, std::int32_t limitMs) {
  const auto ms = static_cast<std::uint64_t>(std::max<std::int32_t>(limitMs, 0));
  return LineBytesPerSecond(kind) * (ms + ms / 10 + 2000) / 1000;
}

std::span<const std::uint8_t> Bytes(std::string_view data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

}  // namespace

bool TFaxModem::Play() {
  const TVoiceTexts& texts = voiceSet_->Texts();
  FModem->SetTerminator(ETX);
  ConvertTransmitData();
  // One DLE more at the end, stuffed as DLE DLE: the DLE ETX after it then follows an escaped
  // DLE, as the quirk wants (a stop that cuts the data short drops it).
  if (quirks_.endCodeAfterDlePair) {
    TMemoryStream& data = FModem->FTransmitData;
    data.Seek(0, TSeekOrigin::End);
    const std::uint8_t dle = DLE;
    data.Write(&dle, 1);
    data.SetPosition(0);
  }
  FModem->FCodeEvent.Reset();
  FModem->FResponseEvent.Reset();
  FModem->StartTransmit(std::string(texts.transmit));
  if (AwaitResponse(1000) != TWaitOutcome::Done) return false;
  FLastResponse = ReadResponse();
  if (!Holds(FLastResponse, "\r\nCONNECT\r\n")) return false;
  // What came after the CONNECT in the same take (a quick VCON) belongs to the data phase.
  const std::string early = AfterConnect(FLastResponse);
  WaitTransfer(FTimeout);
  FLastResponse = early + ReadResponse();
  // The "#" set ends a play with VCON, the ITU set with OK.
  if (!Holds(FLastResponse, texts.transmitEnd)) WaitResponse(1000);
  FLastResponse = ReadResponse();
  return true;
}

bool TFaxModem::EndReceive(std::int64_t limitMs) {
  // Reset first: an end that comes meanwhile is seen by the mode check or sets it again.
  FModem->FCommandModeEvent.Reset();
  if (LinkMode() != kModeReceive) {
    FModem->FCommandModeEvent.Set();
    return true;
  }
  FModem->FResponseEvent.Reset();
  FModem->AbortReceive();
  // Not cut short by a stop: a component going away still leaves the modem in command mode.
  WaitForObjects({&FModem->FCommandModeEvent, &FModem->FGoneEvent}, limitMs);
  if (LinkMode() == kModeReceive && FModem->PortGone()) {
    // Nothing more can come: the receive is over with the port.
    FModem->ForceCommandMode();
    return true;
  }
  if (LinkMode() == kModeReceive) {
    FModem->ForceCommandMode();
    completion_.errorText = "The modem did not end the receive (no DLE ETX)";
    return false;
  }
  AwaitResponse(limitMs);  // the result code that follows the end
  return true;
}

bool TFaxModem::Record(const TReceiveSink& sink) {
  Pause(200);
  // Reset before the receive starts: a code that comes with the CONNECT is kept.
  FModem->FResponseEvent.Reset();
  FModem->StartReceive(std::string(voiceSet_->Texts().receive));
  if (AwaitResponse(5000) != TWaitOutcome::Done) return false;
  FLastResponse = ReadResponse();
  if (!Holds(FLastResponse, "\r\nCONNECT\r\n")) return false;
  WaitTransfer(FTimeout, true, sink);
  const bool ended = EndReceive(kReceiveEndMs);
  if (sink) {
    const std::string rest = FModem->TakeReceived();
    if (!rest.empty()) sink(rest);
  }
  FLastResponse = ReadResponse();
  return ended;
}

bool TFaxModem::RecordFile() {
  completion_.writtenFile = std::string();
  if (FFile.empty()) return Record();
  if (const auto refused = RefusedAtOnce(FFile, fileExisting_)) {
    completion_.errorText = *refused;  // before the call's voice is taken
    return false;
  }
  std::optional<TRecordFile> file;
  try {
    file.emplace(FFile, voiceCodec_, imaOrder_);
  } catch (const EWriteError& e) {
    completion_.errorText = e.what();
    return false;
  }
  const std::uint64_t bound = RecordBound(voiceCodec_, FTimeout);
  std::uint64_t taken = 0;
  std::optional<std::string> cut;  // why the record took no more
  const TReceiveSink sink = [&](std::string_view data) {
    if (cut) return false;
    data = data.substr(
        0, static_cast<std::size_t>(std::min<std::uint64_t>(bound - taken, data.size())));
    taken += data.size();
    try {
      if (!file->Add(Bytes(data)))
        cut = "Record stopped: its file reached the largest size a WAV holds";
    } catch (const EWriteError& e) {
      cut = e.what();
      file.reset();  // nothing of it is published
    }
    if (!cut && taken >= bound) {
      cut = "Record stopped: the modem sent more voice than " + std::to_string(FTimeout) +
            " ms allow (" + std::to_string(bound) + " bytes)";
    }
    return !cut;
  };
  const bool recorded = Record(sink);
  if (!file) {
    completion_.errorText = cut.value_or("");
    return false;
  }
  // However the receive ended (a stop, silence, a busy tone, the limit, its bound), what came
  // is kept.
  if (!recorded && taken == 0) return false;
  try {
    completion_.writtenFile = file->Publish(fileExisting_);
  } catch (const EWriteError& e) {
    completion_.errorText = e.what();
    return false;
  }
  if (cut) completion_.errorText = *cut;
  return recorded && !cut;
}

}  // namespace zqv
