#include "zqv/protocol/voice_events.h"

#include <gtest/gtest.h>

#include <string>

namespace zqv {
namespace {

TEST(VoiceEvents, SortsEveryCodeIntoKeysMarkersAndEvents) {
  const std::string keys = "0123456789*#ABCD";
  for (int code = 0; code < 256; ++code) {
    const VoiceCode got = ClassifyVoiceCode(static_cast<std::uint8_t>(code));
    VoiceCodeClass expected = VoiceCodeClass::Event;
    if (keys.find(static_cast<char>(code)) != std::string::npos) expected = VoiceCodeClass::Key;
    if (code == '/') expected = VoiceCodeClass::KeyStart;
    if (code == '~' || code == 0x7F) expected = VoiceCodeClass::KeyEnd;
    if (code == 3) expected = VoiceCodeClass::EndOfData;
    EXPECT_EQ(got.codeClass, expected) << "code " << code;
    EXPECT_EQ(got.event == VoiceEvent::None, expected != VoiceCodeClass::Event) << "code " << code;
  }
}

TEST(VoiceEvents, NamesTheReportsModemsSend) {
  const std::pair<char, VoiceEvent> named[] = {
      {'a', VoiceEvent::AnswerTone},
      {'b', VoiceEvent::Busy},
      {'c', VoiceEvent::FaxCalling},
      {'d', VoiceEvent::DialTone},
      {'e', VoiceEvent::DataCalling},
      {'f', VoiceEvent::DataAnswer},
      {'h', VoiceEvent::HandsetOnHook},
      {'H', VoiceEvent::HandsetOffHook},
      {'l', VoiceEvent::LoopInterruption},
      {'o', VoiceEvent::ReceiveOverrun},
      {'q', VoiceEvent::Quiet},
      {'R', VoiceEvent::Ring},
      {'s', VoiceEvent::Silence},
      {'u', VoiceEvent::TransmitUnderrun},
      {'$', VoiceEvent::BongTone},
      {'X', VoiceEvent::ReportStart},
      {'.', VoiceEvent::ReportEnd},
      {'E', VoiceEvent::Other},
      {'z', VoiceEvent::Other},
  };
  for (const auto& [code, event] : named) {
    EXPECT_EQ(ClassifyVoiceCode(static_cast<std::uint8_t>(code)).event, event) << code;
  }
}

TEST(VoiceEvents, OnlyTheOlderSetsEndingCodesEndATransfer) {
  // b ends a play or record; b, s, q, c, e end a record slice; nothing else does either.
  for (int code = 0; code < 256; ++code) {
    const VoiceEvent event = ClassifyVoiceCode(static_cast<std::uint8_t>(code)).event;
    EXPECT_EQ(EndsTransfer(event), code == 'b') << "code " << code;
    const bool slice = code == 'b' || code == 's' || code == 'q' || code == 'c' || code == 'e';
    EXPECT_EQ(EndsRecordSlice(event), slice) << "code " << code;
  }
}

TEST(VoiceEvents, KeysOfLeavesOnlyThePressedKeys) {
  const std::pair<std::string, std::string> cases[] = {
      {"sq12#", "12#"},
      {"/1~/2~/#~", "12#"},
      {"", ""},
      {"bdRhHlu", ""},
      {"/A~/D~*", "AD*"},
      {std::string("1\x03"
                   "2",
                   3),
       "12"},
      {"/~/~", ""},
  };
  for (const auto& [codes, keys] : cases) EXPECT_EQ(KeysOf(codes), keys) << codes;
}

}  // namespace
}  // namespace zqv
