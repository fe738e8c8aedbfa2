#include "zqv/protocol/codec_choice.h"

#include <algorithm>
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
    // A name that says neither, such as the "8-BIT LINEAR" of Conexant's and USR's listings, is
    // taken for offset binary (0x80 as zero): those makers call their other 8-bit methods
    // "UNSIGNED PCM" and start in one, vgetty reads the name so, and a maker whose samples are
    // two's complement says "SIGNED PCM". A record looks at its data all the same.
    if (Has(folded, "SIGNED") && !isUnsigned) return VoiceCodecKind::Linear8Signed;
    return VoiceCodecKind::Linear8Unsigned;
  }
  return std::nullopt;
}

bool SignUnnamed(const VsmEntry& entry) {
  const std::string folded = Folded(entry.name);
  const std::optional<VoiceCodecKind> kind = CodecKindOf(entry);
  return (kind == VoiceCodecKind::Linear8Signed || kind == VoiceCodecKind::Linear8Unsigned) &&
         !Has(folded, "SIGNED");
}

std::uint32_t PortBytesPerSecond(const TCommSettings& settings) {
  const std::uint32_t bits = 1u + settings.DataBits + (settings.Parity == 'n' ? 0u : 1u) +
                             std::max<std::uint32_t>(settings.StopBits, 1);
  return settings.Baud / bits;
}

bool PortCarries(VoiceCodecKind kind, std::uint32_t portBytesPerSecond) {
  // rate * 9/8 <= port * 8/10, in whole numbers.
  return std::uint64_t{LineBytesPerSecond(kind)} * 9 * 10 <=
         std::uint64_t{portBytesPerSecond} * 8 * 8;
}

std::optional<CodecChoice> ChooseCodec(std::span<const VsmEntry> entries,
                                       const CodecPreference& preference) {
  // Lower is better; both 8-bit codings share the last place, so the modem's order decides.
  const auto rank = [](VoiceCodecKind kind) {
    switch (kind) {
      case VoiceCodecKind::Gsm:
        return 0;
      case VoiceCodecKind::Linear16:
        return 1;
      case VoiceCodecKind::MuLaw:
        return 2;
      case VoiceCodecKind::ALaw:
        return 3;
      case VoiceCodecKind::ImaAdpcm:
        return 4;
      case VoiceCodecKind::Linear8Signed:
      case VoiceCodecKind::Linear8Unsigned:
        break;
    }
    return 5;
  };
  const std::uint32_t port = preference.portBytesPerSecond;
  // GSM first whatever the port; then what the port carries; then fewer bytes.
  const auto better = [&](VoiceCodecKind a, VoiceCodecKind b) {
    if ((a == VoiceCodecKind::Gsm) != (b == VoiceCodecKind::Gsm)) return a == VoiceCodecKind::Gsm;
    if (port != 0) {
      const bool aFits = PortCarries(a, port);
      if (aFits != PortCarries(b, port)) return aFits;
      if (!aFits && LineBytesPerSecond(a) != LineBytesPerSecond(b)) {
        return LineBytesPerSecond(a) < LineBytesPerSecond(b);
      }
    }
    return rank(a) < rank(b);
  };
  std::optional<CodecChoice> best;
  for (const VsmEntry& entry : entries) {
    std::optional<VoiceCodecKind> kind = CodecKindOf(entry);
    if (!kind || !entry.HasRate(kVoiceSampleRate)) continue;
    if (preference.codec && *kind != *preference.codec) {
      const bool eightBit = *preference.codec == VoiceCodecKind::Linear8Signed ||
                            *preference.codec == VoiceCodecKind::Linear8Unsigned;
      if (!eightBit || !SignUnnamed(entry)) continue;
      kind = preference.codec;  // the host knows how this modem signs its samples
    }
    if (!best || better(*kind, best->kind)) {
      best = CodecChoice{entry.number, *kind, std::string(VoiceCodecName(*kind))};
    }
  }
  return best;
}

std::string CodecSelectCommand(const CodecChoice& choice) {
  return "AT+VSM=" + std::to_string(choice.number) + "," + std::to_string(kVoiceSampleRate);
}

}  // namespace zqv
