#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "zqv/protocol/comm_settings.h"
#include "zqv/protocol/voice_codec_kind.h"
#include "zqv/protocol/vsm_listing.h"

namespace zqv {

// The sample rate every choice is made at: the rate of the voice files and of the line.
inline constexpr std::int32_t kVoiceSampleRate = 8000;

// What a listed codec is, from its name and bits per sample; nothing for codecs the host cannot
// code (a maker's own ADPCM, a bare "ADPCM", CELP, 16-bit unsigned, ...). An 8-bit linear
// method whose name says neither signed nor unsigned is taken as unsigned.
std::optional<VoiceCodecKind> CodecKindOf(const VsmEntry& entry);
// An 8-bit linear method whose name does not say how its samples are signed.
bool SignUnnamed(const VsmEntry& entry);

struct CodecChoice {
  std::int32_t number = 0;  // for AT+VSM=number,8000
  VoiceCodecKind kind = VoiceCodecKind::Gsm;
  std::string displayName;  // VoiceCodecName(kind)
};

// Bytes a second a port carries at its settings: a start bit, the data bits, a parity bit if
// any and the stop bits for each.
std::uint32_t PortBytesPerSecond(const TCommSettings& settings);

// Whether the port carries a codec in real time: its bytes, with an eighth more for the DLEs
// doubled, within 80 % of what the port carries (the rest for the modem's answers, flow
// control and a clock a little fast). The eighth covers the most DLEs seen in speech: 8.7 %
// of 16-bit linear bytes (GSM-decoded samples, whose low byte takes 32 values), at most 1.4 %
// in the other codecs.
bool PortCarries(VoiceCodecKind kind, std::uint32_t portBytesPerSecond);

// The codec for the modem's listing at 8000 Hz: GSM 06.10 whenever listed (the voice files are
// GSM: nothing is coded again); else the best the port carries, in this order: 16-bit linear,
// G.711 mu-law, G.711 A-law, IMA ADPCM, 8-bit linear; else, when the port carries none, the
// one of fewest bytes. With a codec preferred, that one alone. Nothing when none is listed.
std::optional<CodecChoice> ChooseCodec(std::span<const VsmEntry> entries,
                                       const CodecPreference& preference = {});

// "AT+VSM=n,8000", without the CR.
std::string CodecSelectCommand(const CodecChoice& choice);

}  // namespace zqv
