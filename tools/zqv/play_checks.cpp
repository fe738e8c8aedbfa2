#include "tools/zqv/play_checks.h"

#include "tools/zqv/media_files.h"

namespace zqv::cli {

std::string StepName(std::size_t index, const Step& step) {
  return "step " + std::to_string(index + 1) + " (" + step.Text() + ")";
}

void NoteCannotPlay(Console& console, std::size_t index, const Step& step, const std::string& name,
                    const std::string& why) {
  console.Note("zqv: " + StepName(index, step) + ": cannot play '" + name + "': " + why);
}

bool DataChunksFit(const std::vector<Step>& steps, Console& console) {
  bool fit = true;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].kind != StepKind::Play) continue;
    std::vector<std::string> broken;
    VoiceFilesLength(steps[i].ComponentFiles(), &broken);
    for (const std::string& name : broken) {
      NoteCannotPlay(console, i, steps[i], name,
                     "its \"data\" chunk runs past the end of the file");
      fit = false;
    }
  }
  return fit;
}

}  // namespace zqv::cli
