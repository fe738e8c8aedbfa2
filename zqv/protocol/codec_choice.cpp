#include "zqv/protocol/codec_choice.h"

#include <cctype>
#include <string_view>

namespace zqv {
namespace {

// Upper-case letters and digits only, so "G.711 u-Law", "G711U" and "g711 ulaw" look alike.
std::string Folded(std::string_view name) {
  std::string folded;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) folded.push_back(static_cast<char>(std::toupper(u)));
  }
  return folded;
}

bool Has(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Bits per sample from the line, else from a name such as "8-BIT LINEAR"; 0 when unknown.
std::int32_t BitsOf(const VsmEntry& entry, std::string_view folded) {
  if (entry.bitsPerSample > 0) return entry.bitsPerSample;
  const std::size_t bit = folded.find("BIT");
  if (bit == std::string_view::npos) return 0;
  std::size_t start = bit;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(folded[start - 1]))) --start;
  std::int32_t bits = 0;
  for (std::size_t i = start; i < bit && bits < 1000; ++i) bits = bits * 10 + (folded[i] - '0');
  return bits;
}

}  // namespace

std::optional<VoiceCodecKind> CodecKindOf(const VsmEntry& entry) {
  const std::string folded = Folded(entry.name);
  const std::int32_t bits = BitsOf(entry, folded);
  const bool eightOrUnknown = bits == 8 || bits == 0;
  if (Has(folded, "GSM")) return VoiceCodecKind::Gsm;
  if (Has(folded, "ADPCM")) {
    // Only IMA's coding; "4 Bit ADPCM" and the like are a maker's own.
    if (Has(folded, "IMA") && (bits == 4 || bits == 0)) return VoiceCodecKind::ImaAdpcm;
    return std::nullopt;
  }
  if (Has(folded, "G711U") || Has(folded, "G711MU") || Has(folded, "ULAW") ||
      Has(folded, "MULAW") || Has(folded, "PCMU")) {
    if (eightOrUnknown) return VoiceCodecKind::MuLaw;
    return std::nullopt;
  }
  if (Has(folded, "G711A") || Has(folded, "ALAW") || Has(folded, "PCMA")) {
    if (eightOrUnknown) return VoiceCodecKind::ALaw;
    return std::nullopt;
  }
  if (!Has(folded, "PCM") && !Has(folded, "LINEAR")) return std::nullopt;
  const bool isUnsigned = Has(folded, "UNSIGNED");
  if (bits == 16) {
    if (isUnsigned) return std::nullopt;
    return VoiceCodecKind::Linear16;
  }
  if (bits == 8) {
    // A name that says neither, such as "8-BIT LINEAR", is taken for two's complement, as the
    // makers that define such a method do (compression method 128, "8-bit linear PCM, twos
    // complement"); unsigned coding is named so ("UNSIGNED PCM").
    if (isUnsigned) return VoiceCodecKind::Linear8Unsigned;
    return VoiceCodecKind::Linear8Signed;
  }
  return std::nullopt;
}

std::optional<CodecChoice> ChooseCodec(std::span<const VsmEntry> entries) {
  // Lower is better; both 8-bit codings share the last place, so the modem's order decides.
  const auto rank = [](VoiceCodecKind kind) {
    switch (kind) {
      case VoiceCodecKind::Gsm:
        return 0;
      case VoiceCodecKind::ImaAdpcm:
        return 1;
      case VoiceCodecKind::MuLaw:
        return 2;
      case VoiceCodecKind::ALaw:
        return 3;
      case VoiceCodecKind::Linear16:
        return 4;
      case VoiceCodecKind::Linear8Signed:
      case VoiceCodecKind::Linear8Unsigned:
        break;
    }
    return 5;
  };
  std::optional<CodecChoice> best;
  for (const VsmEntry& entry : entries) {
    const std::optional<VoiceCodecKind> kind = CodecKindOf(entry);
    if (!kind || !entry.HasRate(kVoiceSampleRate)) continue;
    if (!best || rank(*kind) < rank(best->kind)) {
      best = CodecChoice{entry.number, *kind, std::string(VoiceCodecName(*kind))};
    }
  }
  return best;
}

std::string CodecSelectCommand(const CodecChoice& choice) {
  return "AT+VSM=" + std::to_string(choice.number) + "," + std::to_string(kVoiceSampleRate);
}

}  // namespace zqv
