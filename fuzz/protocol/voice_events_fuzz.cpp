// DLE codes of the voice command set from arbitrary modem bytes. The keys are exactly the
// sixteen DTMF symbols, markers and ETX are no events, every event letter names its own event,
// and the keys of collected codes do not depend on how the modem marked them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "zqv/protocol/voice_events.h"

namespace {

using zqv::VoiceCodeClass;
using zqv::VoiceEvent;
using zqv::fuzz::Require;

constexpr std::string_view kKeys = "0123456789*#ABCD";

bool IsKey(char c) {
  return c != '\0' && kKeys.find(c) != std::string_view::npos;
}

// Every byte on its own, once: its class and event agree, and no two bytes name one event.
bool EveryCodeIsConsistent() {
  std::array<int, static_cast<std::size_t>(VoiceEvent::Other) + 1> named{};
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<char>(b);
    const zqv::VoiceCode code = zqv::ClassifyVoiceCode(static_cast<std::uint8_t>(b));
    Require((code.codeClass == VoiceCodeClass::Key) == IsKey(c));
    Require((code.codeClass == VoiceCodeClass::KeyStart) == (c == '/'));
    Require((code.codeClass == VoiceCodeClass::KeyEnd) == (c == '~' || b == 0x7F));
    Require((code.codeClass == VoiceCodeClass::EndOfData) == (b == 0x03));
    Require((code.event == VoiceEvent::None) == (code.codeClass != VoiceCodeClass::Event));
    ++named[static_cast<std::size_t>(code.event)];
    // What ends a transfer ends the slice a record waits in too.
    Require(!zqv::EndsTransfer(code.event) || zqv::EndsRecordSlice(code.event));
  }
  for (std::size_t e = 1; e < named.size() - 1; ++e) Require(named[e] == 1);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool consistent = EveryCodeIsConsistent();
  Require(consistent);
  const std::string_view codes(reinterpret_cast<const char*>(data), size);
  const std::string keys = zqv::KeysOf(codes);

  std::string expected;
  for (const char c : codes) {
    if (IsKey(c)) expected.push_back(c);
  }
  Require(keys == expected);
  Require(zqv::KeysOf(keys) == keys);
  // The same keys, each between its start and end markers, give the same keys.
  std::string marked;
  for (const char c : keys) marked += std::string{'/', c, '~'};
  Require(zqv::KeysOf(marked) == keys);
  return 0;
}
