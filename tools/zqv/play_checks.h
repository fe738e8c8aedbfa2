#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/zqv/console.h"
#include "tools/zqv/steps.h"

namespace zqv::cli {

// The checks of the play steps' files that a build with audio and one without make alike.

// A step as the notes name it: its number from 1 and its text.
std::string StepName(std::size_t index, const Step& step);

// Notes that the file `name` of step `index` cannot be played, and why.
void NoteCannotPlay(Console& console, std::size_t index, const Step& step, const std::string& name,
                    const std::string& why);

// A GSM WAV whose "data" chunk runs past its end cannot be converted by the component: notes
// each such file the play steps hand it. False when there was one.
bool DataChunksFit(const std::vector<Step>& steps, Console& console);

}  // namespace zqv::cli
