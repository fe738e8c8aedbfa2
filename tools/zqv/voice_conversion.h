#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "tools/zqv/console.h"
#include "tools/zqv/steps.h"

namespace zqv::cli {

// Lets a play take any audio: each file of a play step that is audio libsndfile reads, not
// voice data, is converted to a GSM 6.10 WAV in the folder `scratch` gives, and the step's
// component list names the converted file. A file that is neither is refused with a message.
// Returns false when some file was refused (nothing is converted then).
bool PrepareVoiceFiles(std::vector<Step>& steps,
                       const std::function<std::filesystem::path()>& scratch, Console& console);

}  // namespace zqv::cli
