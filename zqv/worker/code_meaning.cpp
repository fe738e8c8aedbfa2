#include "zqv/worker/code_meaning.h"

#include <cstdint>

#include "zqv/protocol/voice_events.h"

namespace zqv {

CodeMeaning MeaningOfCode(char code, bool keysOnly) {
  CodeMeaning meaning;
  const auto byte = static_cast<std::uint8_t>(code);
  if (byte <= 31) {
    meaning.ignored = true;
    return meaning;
  }
  if (!keysOnly) {
    meaning.key = true;
    meaning.endsTransfer = code == 'b';
    meaning.farEndHungUp = code == 'b';
    meaning.faxCalling = code == 'c';
    return meaning;
  }
  // The key markers frame a key and events report the line: neither is a pressed key.
  const VoiceCode voice = ClassifyVoiceCode(byte);
  meaning.key = voice.codeClass == VoiceCodeClass::Key;
  meaning.endsTransfer = EndsTransfer(voice.event);
  meaning.endsRecordSlice = EndsRecordSlice(voice.event);
  meaning.farEndHungUp =
      voice.event == VoiceEvent::Busy || voice.event == VoiceEvent::LoopInterruption;
  meaning.faxCalling = voice.event == VoiceEvent::FaxCalling;
  return meaning;
}

}  // namespace zqv
