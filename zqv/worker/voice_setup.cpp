// The parts of an open and a hang-up that the voice set decides: which set an open settles on,
// the init string and the set's own set-up, run through the worker's commands.

#include <vector>

#include "zqv/protocol/class_listing.h"
#include "zqv/voicefile/voice_codec.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

namespace {

constexpr std::int64_t kSetupMs = 1000;

}  // namespace

bool TFaxModem::SettleDialect() {
  const auto adopt = [&](std::unique_ptr<TVoiceSet> set) {
    voiceSet_ = std::move(set);
    activeDialect_ = voiceSet_->Dialect();
  };
  if (std::unique_ptr<TVoiceSet> named = NamedVoiceSet(FDialect)) {
    adopt(std::move(named));
    return true;
  }
  // A probe answered with a listing that holds class 8 finds its set; a silent probe counts
  // as no class.
  for (std::unique_ptr<TVoiceSet>& set : ProbedVoiceSets()) {
    const std::string probe(set->Texts().probe);
    if (Command(probe + "\r", kSetupMs) == TWaitOutcome::Stopped) return false;
    FLastResponse = ReadResponse();
    if (ListsVoiceClass(FLastResponse)) {
      adopt(std::move(set));
      return true;
    }
  }
  completion_.errorText = kNoVoiceSetText;
  return false;
}

bool TFaxModem::SendInitString() {
  const std::string init = voiceSet_->InitFor(InitString());
  if (Command(init + "\r", kSetupMs) == TWaitOutcome::Stopped) return false;
  FLastResponse = ReadResponse();
  return voiceSet_->InitAccepted(init, *this);
}

bool TFaxModem::Step(const std::string& command) {
  if (Command(command + "\r", kSetupMs) == TWaitOutcome::Stopped) return false;
  FLastResponse = ReadResponse();
  if (Holds(FLastResponse, "\r\nOK\r\n")) return true;
  if (Holds(FLastResponse, "\r\nERROR\r\n")) {
    completion_.errorText = "The modem refused " + command + ": ERROR";
  } else {
    completion_.errorText = "The modem did not answer " + command;
  }
  return false;
}

bool TFaxModem::Try(const std::string& command) {
  if (Command(command + "\r", kSetupMs) != TWaitOutcome::Done) return false;
  FLastResponse = ReadResponse();
  return true;
}

bool TFaxModem::SetUpVoiceSet() {
  std::string abort(voiceSet_->Texts().abortReceive);
  // DLE DLE first: an escaped DLE, which a modem without the quirk takes as nothing.
  if (quirks_.endCodeAfterDlePair) abort = "\x10\x10" + abort;
  FModem->SetReceiveAbort(abort);
  const std::optional<VoiceCodecKind> codec = voiceSet_->SetUp(*this, codecPreference_);
  if (!codec) return false;
  voiceCodec_ = *codec;
  return true;
}

void TFaxModem::RestoreVoiceSet() {
  voiceSet_->AfterHangUp(*this);
}

void TFaxModem::ConvertTransmitData() {
  const VoiceCodecKind kind = voiceCodec_;
  if (kind == VoiceCodecKind::Gsm) return;
  TMemoryStream& data = FModem->FTransmitData;
  const std::vector<std::uint8_t> line =
      VoiceDataToCodec(std::span<const std::uint8_t>(data.Data(), data.Size()), kind, imaOrder_);
  data.Clear();
  data.Write(line.data(), line.size());
  data.SetPosition(0);
}

}  // namespace zqv
