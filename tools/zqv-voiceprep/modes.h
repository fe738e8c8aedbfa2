#pragma once

#include <string>

namespace zqv::voiceprep {

// What the modem receives for a file: voice data as PrepareVoiceFile makes it, other audio
// converted to a GSM 6.10 WAV first. TToolError for anything else.
void WriteModemData(const std::string& input, const std::string& output);
// A GSM WAV (or other audio libsndfile reads) or voice data to a 16-bit PCM WAV file.
void DecodeToPcmWav(const std::string& input, const std::string& output);

}  // namespace zqv::voiceprep
