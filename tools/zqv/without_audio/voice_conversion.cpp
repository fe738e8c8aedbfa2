// The play step of a build without libsndfile and libsamplerate (Windows): voice data goes to
// the component as it is, and other audio is refused with the way to convert it.
#include "tools/zqv/voice_conversion.h"

#include <stdexcept>
#include <string>

#include "tools/audio/voice_data.h"
#include "tools/zqv/play_checks.h"

namespace zqv::cli {

// Nothing is converted here, so no folder is ever wanted.
struct VoiceScratch::TFolder {};

VoiceScratch::VoiceScratch() = default;
VoiceScratch::~VoiceScratch() = default;

std::filesystem::path VoiceScratch::Path() {
  throw std::logic_error("this build converts no audio");
}

bool PrepareVoiceFiles(std::vector<Step>& steps,
                       const std::function<std::filesystem::path()>& /*scratch*/,
                       Console& console) {
  bool usable = true;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].kind != StepKind::Play) continue;
    for (const std::string& name : SplitFileList(steps[i].files)) {
      const auto kind = zqv::audio::ClassifyVoiceData(name);
      if (!kind) {
        NoteCannotPlay(console, i, steps[i], name,
                       "this build plays voice files only (a GSM 6.10 WAV, raw GSM 06.10 "
                       "frames, modem voice data); convert with zqv-voiceprep");
        usable = false;
      } else if (kind->kind == zqv::audio::VoiceKind::Unusable) {
        NoteCannotPlay(console, i, steps[i], name, kind->reason);
        usable = false;
      }
    }
  }
  if (!usable) return false;
  return DataChunksFit(steps, console);
}

std::string PlayHelp() {
  return "  play FILES [MS]      play voice files, comma separated: GSM 6.10 WAV, raw GSM\n"
         "                       06.10 frames, modem voice data; this build has no\n"
         "                       libsndfile, so other audio is refused: convert it first\n"
         "                       with zqv-voiceprep\n";
}

}  // namespace zqv::cli
