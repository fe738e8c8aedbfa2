#pragma once

#include <string>

namespace zqv::audio {

// Any audio libsndfile reads to an 8000 Hz mono Microsoft GSM 6.10 WAV file, the voice file
// the component plays. TToolError when the input is not audio or OUT cannot be written; OUT
// is then left out.
void ConvertToGsmWav(const std::string& input, const std::string& output);

}  // namespace zqv::audio
