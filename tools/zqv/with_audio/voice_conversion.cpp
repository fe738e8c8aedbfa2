#include "tools/zqv/voice_conversion.h"

#include <optional>
#include <string>

#include "tools/audio/gsm_wav.h"
#include "tools/audio/temp_folder.h"
#include "tools/audio/voice_kind.h"
#include "tools/zqv/media_files.h"
#include "tools/zqv/play_checks.h"

namespace zqv::cli {
using zqv::audio::VoiceKind;

struct VoiceScratch::TFolder {
  std::optional<zqv::audio::TempFolder> folder;
};

VoiceScratch::VoiceScratch() : folder_(std::make_unique<TFolder>()) {}
VoiceScratch::~VoiceScratch() = default;

std::filesystem::path VoiceScratch::Path() {
  if (!folder_->folder) folder_->folder.emplace("zqv-voice");
  return folder_->folder->Path();
}

bool PrepareVoiceFiles(std::vector<Step>& steps,
                       const std::function<std::filesystem::path()>& scratch, Console& console) {
  // Every file is looked at before any is converted, so that a refusal comes at once.
  std::vector<std::vector<VoiceKind>> kinds(steps.size());
  bool usable = true;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].kind != StepKind::Play) continue;
    for (const std::string& name : SplitFileList(steps[i].files)) {
      const zqv::audio::VoiceFileKind kind = zqv::audio::ClassifyVoiceFile(name);
      if (kind.kind == VoiceKind::Unusable) {
        NoteCannotPlay(console, i, steps[i], name, kind.reason);
        usable = false;
      }
      kinds[i].push_back(kind.kind);
    }
  }
  if (!usable) return false;

  int made = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].kind != StepKind::Play) continue;
    const std::vector<std::string> names = SplitFileList(steps[i].files);
    std::string list;
    bool convertedAny = false;
    for (std::size_t k = 0; k < names.size(); ++k) {
      std::string use = names[k];
      if (kinds[i][k] == VoiceKind::Audio) {
        use = (scratch() / ("voice-" + std::to_string(++made) + ".wav")).string();
        try {
          zqv::audio::ConvertToGsmWav(names[k], use);
        } catch (const std::exception& e) {
          console.Note("zqv: " + StepName(i, steps[i]) + ": cannot convert '" + names[k] +
                       "': " + e.what());
          return false;
        }
        console.Note("zqv: " + names[k] + ": converted to GSM 6.10 voice for the modem");
        convertedAny = true;
      }
      if (!list.empty()) list += ',';
      list += use;
    }
    if (convertedAny) steps[i].converted = list;
  }

  return DataChunksFit(steps, console);
}

std::string PlayHelp() {
  return "  play FILES [MS]      play files, comma separated: voice files (GSM 6.10 WAV,\n"
         "                       raw GSM 06.10 frames, modem voice data) as they are, any\n"
         "                       other audio libsndfile reads (WAV, FLAC, Ogg, ...) converted\n"
         "                       first\n";
}

}  // namespace zqv::cli
