#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zqv::sim {

// Voice data (38-byte frames) for a voice receive, from a file: a 16-bit PCM WAV at 8000 Hz is
// GSM-encoded; data that starts with 0xFE 0xFE is taken as frames already; anything else as
// 33-byte GSM frames. Throws std::runtime_error with the reason when it cannot.
std::string LoadVoiceData(const std::filesystem::path& path);

// The same file as 8000 Hz audio (frames decoded), for codecs other than GSM.
std::vector<std::int16_t> LoadVoiceSamples(const std::filesystem::path& path);

}  // namespace zqv::sim
