#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "tools/zqv/console.h"
#include "tools/zqv/steps.h"

namespace zqv::cli {

// Where converted voice files live: a private temporary folder, made when first asked for and
// removed, with what it holds, when this goes.
class VoiceScratch {
 public:
  VoiceScratch();
  ~VoiceScratch();
  VoiceScratch(const VoiceScratch&) = delete;
  VoiceScratch& operator=(const VoiceScratch&) = delete;

  // std::system_error when no folder can be made.
  std::filesystem::path Path();

 private:
  struct TFolder;
  std::unique_ptr<TFolder> folder_;
};

// Lets a play take any audio: each file of a play step that is audio libsndfile reads, not
// voice data, is converted to a GSM 6.10 WAV in the folder `scratch` gives, and the step's
// component list names the converted file. A file that is neither is refused with a message.
// Returns false when some file was refused (nothing is converted then).
// A build without audio (with_audio/ or without_audio/, chosen by CMake) plays voice data only
// and refuses other audio, naming zqv-voiceprep.
bool PrepareVoiceFiles(std::vector<Step>& steps,
                       const std::function<std::filesystem::path()>& scratch, Console& console);

// The help's lines for the play step, up to its time limit: what it takes in this build.
std::string PlayHelp();

}  // namespace zqv::cli
