#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace zqv::sim {

struct PcmAudio {
  int sampleRate = 8000;
  std::vector<std::int16_t> samples;  // mono
};

// Writes 16-bit mono PCM as a RIFF WAVE file; false when the file cannot be written.
bool WriteWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
              int sampleRate = 8000);

// Reads a RIFF WAVE file of 16-bit PCM (the first channel of several); nullopt for anything
// else.
std::optional<PcmAudio> ParsePcmWav(std::string_view bytes);

}  // namespace zqv::sim
