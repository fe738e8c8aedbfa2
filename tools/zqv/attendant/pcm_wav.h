#pragma once

#include <optional>
#include <string>

namespace zqv::cli {

// A message as a browser plays it: the file decoded by libsndfile (a GSM 6.10 WAV, or any
// audio it reads) and written by it as a 16-bit PCM WAV with the file's channels and rate;
// nullopt when libsndfile cannot read it.
std::optional<std::string> PcmWav(const std::string& file);

}  // namespace zqv::cli
