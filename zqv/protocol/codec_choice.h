#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "zqv/protocol/voice_codec_kind.h"
#include "zqv/protocol/vsm_listing.h"

namespace zqv {

// The sample rate every choice is made at: the rate of the voice files and of the line.
inline constexpr std::int32_t kVoiceSampleRate = 8000;

// What a listed codec is, from its name and bits per sample; nothing for codecs the host cannot
// code (a maker's own ADPCM, CELP, 16-bit unsigned, ...).
std::optional<VoiceCodecKind> CodecKindOf(const VsmEntry& entry);

struct CodecChoice {
  std::int32_t number = 0;  // for AT+VSM=number,8000
  VoiceCodecKind kind = VoiceCodecKind::Gsm;
  std::string displayName;  // VoiceCodecName(kind)
};

// The first, in this order, that the modem lists at 8000 Hz: GSM 06.10, IMA ADPCM, G.711
// mu-law, G.711 A-law, 16-bit linear, 8-bit linear. Nothing when none is listed.
std::optional<CodecChoice> ChooseCodec(std::span<const VsmEntry> entries);

// "AT+VSM=n,8000", without the CR.
std::string CodecSelectCommand(const CodecChoice& choice);

}  // namespace zqv
