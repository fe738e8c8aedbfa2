#include "test/playable_files.h"

#include <algorithm>

#include "tools/audio/gsm_wav.h"
#include "tools/audio/temp_folder.h"
#include "tools/audio/voice_kind.h"

TPlayableFiles::TPlayableFiles(const std::string& files) {
  // The component's list: the text between two commas is one name, blanks included.
  std::size_t from = 0;
  while (from <= files.size() && !files.empty()) {
    const std::size_t comma = std::min(files.find(',', from), files.size());
    std::string name = files.substr(from, comma - from);
    if (!name.empty() && zqv::audio::ClassifyVoiceFile(name).kind == zqv::audio::VoiceKind::Audio) {
      if (!folder_) folder_ = std::make_unique<zqv::audio::TempFolder>("zqv-dialog-voice");
      const std::string converted =
          (folder_->Path() / ("voice-" + std::to_string(converted_.size() + 1) + ".wav")).string();
      zqv::audio::ConvertToGsmWav(name, converted);
      converted_.push_back(name);
      name = converted;
    }
    if (from > 0) list_ += ',';
    list_ += name;
    from = comma + 1;
  }
}

TPlayableFiles::~TPlayableFiles() = default;
