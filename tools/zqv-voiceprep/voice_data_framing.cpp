#include "voice_data_framing.h"

namespace zqv::voiceprep {

bool LooksLikeVoiceData(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFE;
}

bool HasVoiceFraming(std::span<const std::uint8_t, VoiceFrameSize> frame) {
  return frame[0] == 0xFE && frame[1] == 0xFE && frame[35] == 0x00 && frame[36] == 0xA5 &&
         frame[37] == 0xA5;
}

}  // namespace zqv::voiceprep
