#include "test/playable_files.h"

#include <ranges>
#include <string_view>

#include "tools/audio/gsm_wav.h"
#include "tools/audio/temp_folder.h"
#include "tools/audio/voice_kind.h"

TPlayableFiles::TPlayableFiles(const std::string& files) {
  // The component's list: the text between two commas is one name, blanks included.
  for (const auto piece : std::views::split(files, ',')) {
    std::string name(std::string_view(piece.begin(), piece.end()));
    if (!name.empty() && zqv::audio::ClassifyVoiceFile(name).kind == zqv::audio::VoiceKind::Audio) {
      if (!folder_) folder_ = std::make_unique<zqv::audio::TempFolder>("zqv-dialog-voice");
      const std::string converted =
          (folder_->Path() / ("voice-" + std::to_string(converted_.size() + 1) + ".wav")).string();
      zqv::audio::ConvertToGsmWav(name, converted);
      converted_.push_back(name);
      name = converted;
    }
    if (!list_.empty() || piece.begin() != files.begin()) list_ += ',';
    list_ += name;
  }
}

TPlayableFiles::~TPlayableFiles() = default;
