// The parts of an open and a hang-up that depend on the voice command set: which set an Auto
// open settles on, the init string, and the ITU set's voice class and codec.

#include <vector>

#include "zqv/protocol/class_listing.h"
#include "zqv/protocol/codec_choice.h"
#include "zqv/protocol/vsm_listing.h"
#include "zqv/voicefile/gsm_support.h"
#include "zqv/voicefile/voice_codec.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

namespace {

constexpr std::int64_t kSetupMs = 1000;

// A probe answered with a listing that holds class 8.
constexpr std::string_view kHashProbe = "AT#CLS=?";
constexpr std::string_view kV253Probe = "AT+FCLASS=?";

}  // namespace

bool TFaxModem::SettleDialect() {
  if (FDialect != TDialect::Auto) {
    FActiveDialect = FDialect;
    return true;
  }
  // The "#" set first: its modems often answer AT+FCLASS=? too, and then the "#" set is the
  // one they speak best. A silent probe counts as no class.
  for (const auto& [probe, dialect] :
       {std::pair{kHashProbe, TDialect::Hash}, std::pair{kV253Probe, TDialect::V253}}) {
    if (Command(std::string(probe) + "\r", kSetupMs) == TWaitOutcome::Stopped) return false;
    FLastResponse = ReadResponse();
    if (ListsVoiceClass(FLastResponse)) {
      FActiveDialect = dialect;
      return true;
    }
  }
  FErrorText = "The modem has no voice class (AT#CLS=? and AT+FCLASS=? list no class 8)";
  return false;
}

bool TFaxModem::SendInitString() {
  std::string init = InitString();
  // The default init string is the "#" set's; an ITU modem would refuse it.
  if (FActiveDialect == TDialect::V253 && init == kHashInitString) init = kV253InitString;
  if (Command(init + "\r", kSetupMs) == TWaitOutcome::Stopped) return false;
  FLastResponse = ReadResponse();
  if (FDialect == TDialect::Hash) return !FLastResponse.empty();
  if (Holds(FLastResponse, "\r\nERROR\r\n")) {
    FErrorText = "The modem refused " + init + ": ERROR";
    return false;
  }
  if (FLastResponse.empty()) {
    FErrorText = "The modem did not answer " + init;
    return false;
  }
  return true;
}

bool TFaxModem::SetupStep(const std::string& command, std::int64_t limitMs) {
  if (Command(command + "\r", limitMs) == TWaitOutcome::Stopped) return false;
  FLastResponse = ReadResponse();
  if (Holds(FLastResponse, "\r\nOK\r\n")) return true;
  if (Holds(FLastResponse, "\r\nERROR\r\n")) {
    FErrorText = "The modem refused " + command + ": ERROR";
  } else {
    FErrorText = "The modem did not answer " + command;
  }
  return false;
}

bool TFaxModem::SetUpVoiceSet() {
  const TVoiceCommands commands = VoiceCommandsOf(FActiveDialect);
  FModem->SetReceiveAbort(std::string(commands.abortReceive));
  codecSelect_.clear();
  if (FActiveDialect != TDialect::V253) {
    FVoiceCodec = VoiceCodecKind::Gsm;
    return true;
  }
  if (!SetupStep(std::string(commands.voiceClass))) return false;
  if (!SetupStep(std::string(commands.codecList))) return false;
  const std::vector<VsmEntry> listed = ParseVsmListing(FLastResponse);
  const std::optional<CodecChoice> choice = ChooseCodec(listed);
  if (!choice) {
    std::string names;
    for (const VsmEntry& entry : listed) names += (names.empty() ? "" : ", ") + entry.name;
    FErrorText = "The modem offers no voice codec the host can code at 8000 Hz (" +
                 (names.empty() ? std::string("none listed") : names) + ")";
    return false;
  }
  // A build without a GSM coder plays and records GSM voice data only as it is.
  if (choice->kind != VoiceCodecKind::Gsm && !GsmCodecBuiltIn()) {
    FErrorText =
        "This build of ZQV has no GSM 06.10 codec, and the modem does not list "
        "GSM 06.10 (it offers " +
        choice->displayName + ")";
    return false;
  }
  if (!SetupStep(CodecSelectCommand(*choice))) return false;
  FVoiceCodec = choice->kind;
  codecSelect_ = CodecSelectCommand(*choice);
  // Not every modem reports caller ID: its refusal leaves the open as it is.
  if (Command(std::string(commands.callerId) + "\r", kSetupMs) == TWaitOutcome::Done) {
    FLastResponse = ReadResponse();
  }
  return true;
}

void TFaxModem::RestoreVoiceSet() {
  if (FActiveDialect != TDialect::V253 || codecSelect_.empty()) return;
  // ATH may leave the modem in another class; the codec goes with the class.
  for (const std::string& command :
       {std::string(VoiceCommandsOf(TDialect::V253).voiceClass), codecSelect_}) {
    if (Command(command + "\r", kSetupMs) != TWaitOutcome::Done) return;
    FLastResponse = ReadResponse();
  }
}

void TFaxModem::ConvertTransmitData() {
  const VoiceCodecKind kind = FVoiceCodec;
  if (kind == VoiceCodecKind::Gsm) return;
  TMemoryStream& data = FModem->FTransmitData;
  const std::vector<std::uint8_t> line =
      VoiceDataToCodec(std::span<const std::uint8_t>(data.Data(), data.Size()), kind);
  data.Clear();
  data.Write(line.data(), line.size());
  data.SetPosition(0);
}

}  // namespace zqv
