#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zqv {

// What a DLE code from a modem that speaks the ITU voice command set means.
enum class VoiceCodeClass {
  Key,        // a pressed key: 0-9, *, #, A-D
  KeyStart,   // '/': a key's tone began; the key follows
  KeyEnd,     // '~': the tone ended
  EndOfData,  // ETX: the data phase is over
  Event,      // a tone or line report
};

enum class VoiceEvent {
  None,              // not an event (a key, a marker, ETX)
  AnswerTone,        // 'a' fax or data answer tone
  Busy,              // 'b'
  FaxCalling,        // 'c' fax calling tone
  DialTone,          // 'd'
  DataCalling,       // 'e' data modem calling tone
  DataAnswer,        // 'f' data answer tone
  HandsetOnHook,     // 'h' the local phone went on hook
  HandsetOffHook,    // 'H' the local phone went off hook
  LoopInterruption,  // 'l' loop current broke: often the far end hung up
  ReceiveOverrun,    // 'o'
  Quiet,             // 'q' voice, then silence: the caller stopped speaking
  Ring,              // 'R' ringing
  Silence,           // 's' no voice at all
  TransmitUnderrun,  // 'u'
  BongTone,          // '$'
  ReportStart,       // 'X' a complex report (caller ID) follows up to '.'
  ReportEnd,         // '.'
  Other,             // any other code
};

struct VoiceCode {
  VoiceCodeClass codeClass = VoiceCodeClass::Event;
  VoiceEvent event = VoiceEvent::Other;
};

VoiceCode ClassifyVoiceCode(std::uint8_t code);

// Busy ends a play and a record at once, as it does with the older command set.
bool EndsTransfer(VoiceEvent event);
// Busy, silence, quiet and the fax and data calling tones end the slice a record waits in.
bool EndsRecordSlice(VoiceEvent event);

// The keys among collected codes, in order: markers, events and ETX are left out, so
// "sq12#" and "/1~/2~/#~" both give "12#".
std::string KeysOf(std::string_view codes);

}  // namespace zqv
