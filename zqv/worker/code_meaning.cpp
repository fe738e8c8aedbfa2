#include "zqv/worker/code_meaning.h"

#include <cstdint>

#include "zqv/protocol/voice_events.h"

namespace zqv {

namespace {

bool IsControl(char code) {
  return static_cast<std::uint8_t>(code) <= 31;
}

}  // namespace

CodeMeaning MeaningOfHashCode(char code) {
  CodeMeaning meaning;
  if (IsControl(code)) {
    meaning.ignored = true;
    return meaning;
  }
  meaning.key = true;
  meaning.endsTransfer = code == 'b';
  meaning.farEndHungUp = code == 'b';
  meaning.faxCalling = code == 'c';
  return meaning;
}

CodeMeaning MeaningOfItuCode(char code) {
  CodeMeaning meaning;
  if (IsControl(code)) {
    meaning.ignored = true;
    return meaning;
  }
  // The key markers frame a key and events report the line: neither is a pressed key.
  const VoiceCode voice = ClassifyVoiceCode(static_cast<std::uint8_t>(code));
  meaning.key = voice.codeClass == VoiceCodeClass::Key;
  // Dial tone back on the line: the far end hung up without the exchange sending busy.
  const bool dialTone = voice.event == VoiceEvent::DialTone;
  meaning.endsTransfer = EndsTransfer(voice.event) || dialTone;
  meaning.endsRecordSlice = EndsRecordSlice(voice.event) || dialTone;
  meaning.farEndHungUp =
      voice.event == VoiceEvent::Busy || voice.event == VoiceEvent::LoopInterruption || dialTone;
  meaning.faxCalling = voice.event == VoiceEvent::FaxCalling;
  return meaning;
}

}  // namespace zqv
