#pragma once

#include <cstdint>
#include <optional>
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

// Which half of an IMA ADPCM byte holds the earlier of its two samples. Modem listings do not
// say. Low first is what voice modems stream (the coding of their V.253 IMA ADPCM, the one
// pvftools writes for them) and IMA ADPCM WAV data; high first is the packing of RTP's DVI4
// and of voice boards' VOX files.
enum class NibbleOrder { LowFirst, HighFirst };

// What the host asks of the codec choice at an open.
struct CodecPreference {
  std::optional<VoiceCodecKind> codec;   // only this one is taken (an unnamed 8-bit one as it)
  std::uint32_t portBytesPerSecond = 0;  // what the port carries; 0: quality alone decides

  bool operator==(const CodecPreference&) const = default;
};

// A short name for people: "GSM 06.10", "G.711 mu-law", ...
std::string_view VoiceCodecName(VoiceCodecKind kind);

// The short key of a coding as options name it: gsm, ima, ulaw, alaw, linear16, linear8s,
// linear8u; and back (nothing for another text).
std::string_view VoiceCodecKey(VoiceCodecKind kind);
std::optional<VoiceCodecKind> VoiceCodecFromKey(std::string_view key);

// Bytes a second the modem sends in a codec at 8000 samples a second (GSM: its voice data
// frames, 38 bytes each 20 ms), before DLE doubling.
std::uint32_t LineBytesPerSecond(VoiceCodecKind kind);

}  // namespace zqv
