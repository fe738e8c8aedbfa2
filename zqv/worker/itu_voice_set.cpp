#include "zqv/worker/itu_voice_set.h"

#include <vector>

#include "zqv/protocol/codec_choice.h"
#include "zqv/protocol/vsm_listing.h"
#include "zqv/voicefile/gsm_support.h"

namespace zqv {

namespace {

constexpr TVoiceTexts kItuTexts{
    .probe = "AT+FCLASS=?",
    .transmit = "AT+VTX",
    .receive = "AT+VRX",
    .transmitEnd = "\r\nOK\r\n",
    .abortReceive = "\x10!",
    .faxClass20 = "AT+FCLASS=2.0",
};

constexpr const char* kVoiceClass = "AT+FCLASS=8";
constexpr const char* kCodecList = "AT+VSM=?";
// Not every modem has it.
constexpr const char* kCallerIdOn = "AT+VCID=1";

}  // namespace

TItuVoiceSet::TItuVoiceSet() : TVoiceSet(TDialect::V253, kItuTexts) {}

std::string TItuVoiceSet::InitFor(const std::string& init) const {
  return init == kHashInitString ? std::string(kV253InitString) : init;
}

std::optional<VoiceCodecKind> TItuVoiceSet::SetUp(TVoiceSetLine& line,
                                                  const CodecPreference& preference) {
  codecSelect_.clear();
  if (!line.Step(kVoiceClass)) return std::nullopt;
  if (!line.Step(kCodecList)) return std::nullopt;
  const std::vector<VsmEntry> listed = ParseVsmListing(line.LastAnswer());
  const std::optional<CodecChoice> choice = ChooseCodec(listed, preference);
  if (!choice) {
    std::string names;
    for (const VsmEntry& entry : listed) names += (names.empty() ? "" : ", ") + entry.name;
    const std::string offered = names.empty() ? std::string("none listed") : names;
    if (preference.codec) {
      line.Fail("The modem does not offer " + std::string(VoiceCodecName(*preference.codec)) +
                " at 8000 Hz (" + offered + ")");
    } else {
      line.Fail("The modem offers no voice codec the host can code at 8000 Hz (" + offered + ")");
    }
    return std::nullopt;
  }
  // A build without a GSM coder plays and records GSM voice data only as it is.
  if (choice->kind != VoiceCodecKind::Gsm && !GsmCodecBuiltIn()) {
    line.Fail(
        "This build of ZQV has no GSM 06.10 codec, and the modem does not list "
        "GSM 06.10 (it offers " +
        choice->displayName + ")");
    return std::nullopt;
  }
  if (!line.Step(CodecSelectCommand(*choice))) return std::nullopt;
  codecSelect_ = CodecSelectCommand(*choice);
  // A refusal leaves the open as it is.
  line.Try(kCallerIdOn);
  return choice->kind;
}

void TItuVoiceSet::AfterHangUp(TVoiceSetLine& line) {
  if (codecSelect_.empty()) return;
  for (const std::string& command : {std::string(kVoiceClass), codecSelect_}) {
    if (!line.Try(command)) return;
  }
}

}  // namespace zqv
