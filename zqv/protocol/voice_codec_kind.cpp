#include "zqv/protocol/voice_codec_kind.h"

#include <array>

namespace zqv {

std::string_view VoiceCodecName(VoiceCodecKind kind) {
  switch (kind) {
    case VoiceCodecKind::Gsm:
      return "GSM 06.10";
    case VoiceCodecKind::ImaAdpcm:
      return "IMA ADPCM";
    case VoiceCodecKind::MuLaw:
      return "G.711 mu-law";
    case VoiceCodecKind::ALaw:
      return "G.711 A-law";
    case VoiceCodecKind::Linear16:
      return "16-bit linear";
    case VoiceCodecKind::Linear8Signed:
      return "8-bit linear signed";
    case VoiceCodecKind::Linear8Unsigned:
      return "8-bit linear unsigned";
  }
  return "";
}

namespace {

constexpr std::array kKinds{VoiceCodecKind::Gsm,
                            VoiceCodecKind::ImaAdpcm,
                            VoiceCodecKind::MuLaw,
                            VoiceCodecKind::ALaw,
                            VoiceCodecKind::Linear16,
                            VoiceCodecKind::Linear8Signed,
                            VoiceCodecKind::Linear8Unsigned};

}  // namespace

std::string_view VoiceCodecKey(VoiceCodecKind kind) {
  switch (kind) {
    case VoiceCodecKind::Gsm:
      return "gsm";
    case VoiceCodecKind::ImaAdpcm:
      return "ima";
    case VoiceCodecKind::MuLaw:
      return "ulaw";
    case VoiceCodecKind::ALaw:
      return "alaw";
    case VoiceCodecKind::Linear16:
      return "linear16";
    case VoiceCodecKind::Linear8Signed:
      return "linear8s";
    case VoiceCodecKind::Linear8Unsigned:
      return "linear8u";
  }
  return "";
}

std::optional<VoiceCodecKind> VoiceCodecFromKey(std::string_view key) {
  for (const VoiceCodecKind kind : kKinds) {
    if (VoiceCodecKey(kind) == key) return kind;
  }
  return std::nullopt;
}

std::uint32_t LineBytesPerSecond(VoiceCodecKind kind) {
  switch (kind) {
    case VoiceCodecKind::Gsm:
      return 1900;
    case VoiceCodecKind::ImaAdpcm:
      return 4000;
    case VoiceCodecKind::Linear16:
      return 16000;
    case VoiceCodecKind::MuLaw:
    case VoiceCodecKind::ALaw:
    case VoiceCodecKind::Linear8Signed:
    case VoiceCodecKind::Linear8Unsigned:
      break;
  }
  return 8000;
}

}  // namespace zqv
