#pragma once

#include <string>

namespace zqv::voiceprep {

// Any audio libsndfile reads to an 8000 Hz mono Microsoft GSM 6.10 WAV file.
void ConvertToGsmWav(const std::string& input, const std::string& output);
// What PrepareVoiceFile makes of a file: the bytes the modem receives.
void WriteModemData(const std::string& input, const std::string& output);
// A GSM WAV (or other audio libsndfile reads) or voice data to a 16-bit PCM WAV file.
void DecodeToPcmWav(const std::string& input, const std::string& output);

}  // namespace zqv::voiceprep
