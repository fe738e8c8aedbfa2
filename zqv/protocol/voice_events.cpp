#include "zqv/protocol/voice_events.h"

namespace zqv {

VoiceCode ClassifyVoiceCode(std::uint8_t code) {
  if ((code >= '0' && code <= '9') || code == '*' || code == '#' || (code >= 'A' && code <= 'D')) {
    return {VoiceCodeClass::Key, VoiceEvent::None};
  }
  switch (code) {
    case '/':
      return {VoiceCodeClass::KeyStart, VoiceEvent::None};
    // Some makers' tables give the end marker as 0x7F, next to '~'.
    case '~':
    case 0x7F:
      return {VoiceCodeClass::KeyEnd, VoiceEvent::None};
    case 0x03:
      return {VoiceCodeClass::EndOfData, VoiceEvent::None};
    default:
      break;
  }
  VoiceEvent event = VoiceEvent::Other;
  switch (code) {
    case 'a':
      event = VoiceEvent::AnswerTone;
      break;
    case 'b':
      event = VoiceEvent::Busy;
      break;
    case 'c':
      event = VoiceEvent::FaxCalling;
      break;
    case 'd':
      event = VoiceEvent::DialTone;
      break;
    case 'e':
      event = VoiceEvent::DataCalling;
      break;
    case 'f':
      event = VoiceEvent::DataAnswer;
      break;
    case 'h':
      event = VoiceEvent::HandsetOnHook;
      break;
    case 'H':
      event = VoiceEvent::HandsetOffHook;
      break;
    case 'l':
      event = VoiceEvent::LoopInterruption;
      break;
    case 'o':
      event = VoiceEvent::ReceiveOverrun;
      break;
    case 'q':
      event = VoiceEvent::Quiet;
      break;
    case 'R':
      event = VoiceEvent::Ring;
      break;
    case 's':
      event = VoiceEvent::Silence;
      break;
    case 'u':
      event = VoiceEvent::TransmitUnderrun;
      break;
    case '$':
      event = VoiceEvent::BongTone;
      break;
    case 'X':
      event = VoiceEvent::ReportStart;
      break;
    case '.':
      event = VoiceEvent::ReportEnd;
      break;
    default:
      break;
  }
  return {VoiceCodeClass::Event, event};
}

bool EndsTransfer(VoiceEvent event) {
  return event == VoiceEvent::Busy;
}

bool EndsRecordSlice(VoiceEvent event) {
  switch (event) {
    case VoiceEvent::Busy:
    case VoiceEvent::Silence:
    case VoiceEvent::Quiet:
    case VoiceEvent::FaxCalling:
    case VoiceEvent::DataCalling:
      return true;
    default:
      return false;
  }
}

std::string KeysOf(std::string_view codes) {
  std::string keys;
  for (const char c : codes) {
    if (ClassifyVoiceCode(static_cast<std::uint8_t>(c)).codeClass == VoiceCodeClass::Key) {
      keys.push_back(c);
    }
  }
  return keys;
}

}  // namespace zqv
