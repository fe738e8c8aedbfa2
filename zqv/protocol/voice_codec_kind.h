#pragma once

#include <string_view>

namespace zqv {

// The voice codings the host can turn its voice data into and back.
enum class VoiceCodecKind {
  Gsm,              // GSM 06.10 full rate, the prepared voice data itself
  ImaAdpcm,         // IMA ADPCM, 4 bits a sample
  MuLaw,            // G.711 mu-law
  ALaw,             // G.711 A-law
  Linear16,         // 16-bit signed linear, little-endian
  Linear8Signed,    // 8-bit two's complement linear
  Linear8Unsigned,  // 8-bit linear with 0x80 as zero
};

// A short name for people: "GSM 06.10", "G.711 mu-law", ...
std::string_view VoiceCodecName(VoiceCodecKind kind);

}  // namespace zqv
