#pragma once

#include <cstdint>
#include <span>

#include "zqv/tool_support.h"

namespace zqv::voiceprep {

// Whether a file's bytes are decoded as voice data, not as audio: they begin as a voice data
// frame does (0xFE 0xFE).
bool LooksLikeVoiceData(std::span<const std::uint8_t> bytes);

// Whether one voice data frame has the framing around its GSM frame: 0xFE 0xFE before it,
// 0x00 0xA5 0xA5 after.
bool HasVoiceFraming(std::span<const std::uint8_t, VoiceFrameSize> frame);

}  // namespace zqv::voiceprep
