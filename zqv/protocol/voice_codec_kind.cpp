#include "zqv/protocol/voice_codec_kind.h"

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

}  // namespace zqv
