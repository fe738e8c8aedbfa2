#include "tools/audio/voice_kind.h"

#include <sndfile.h>

#include <optional>

namespace zqv::audio {
namespace {

// Whether libsndfile reads the file as audio with at least one sample; its reason if not.
std::optional<std::string> NotAudio(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return std::string(sf_strerror(nullptr));
  sf_close(file);
  if (info.frames <= 0 || info.channels < 1 || info.samplerate < 1) return "it holds no audio";
  return std::nullopt;
}

}  // namespace

VoiceFileKind ClassifyVoiceFile(const std::string& path) {
  if (auto data = ClassifyVoiceData(path)) return *std::move(data);
  if (const auto reason = NotAudio(path)) {
    return {VoiceKind::Unusable,
            "it is neither voice data (a GSM 6.10 WAV, raw GSM 06.10 frames, modem voice data) "
            "nor audio that libsndfile reads (" +
                *reason + ")"};
  }
  return {VoiceKind::Audio, {}};
}

}  // namespace zqv::audio
