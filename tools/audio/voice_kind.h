#pragma once

#include <string>

#include "tools/audio/voice_data.h"

namespace zqv::audio {

// Every test of VoiceKind, the last with libsndfile.
VoiceFileKind ClassifyVoiceFile(const std::string& path);

}  // namespace zqv::audio
