#include "modemsim/voice/voice_source.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "modemsim/voice/voice_frames.h"
#include "modemsim/voice/wav_file.h"

namespace zqv::sim {

std::string LoadVoiceData(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string out;
  if (bytes.compare(0, 4, "RIFF") == 0) {
    const auto audio = ParsePcmWav(bytes);
    if (!audio || audio->sampleRate != 8000)
      throw std::runtime_error(path.string() + ": not a 16-bit PCM WAV at 8000 Hz");
    GsmCodec codec;
    for (std::size_t at = 0; at + kSamplesPerFrame <= audio->samples.size();
         at += kSamplesPerFrame) {
      PcmFrame pcm;
      std::copy_n(audio->samples.begin() + static_cast<std::ptrdiff_t>(at), kSamplesPerFrame,
                  pcm.begin());
      out += FrameGsm(codec.Encode(pcm));
    }
  } else if (bytes.compare(0, 2, "\xfe\xfe") == 0) {
    out = bytes;
  } else {
    for (std::size_t at = 0; at + kGsmFrameSize <= bytes.size(); at += kGsmFrameSize)
      out += FrameGsm(std::string_view(bytes).substr(at, kGsmFrameSize));
  }
  return out;
}

std::vector<std::int16_t> LoadVoiceSamples(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.compare(0, 4, "RIFF") == 0) {
    auto audio = ParsePcmWav(bytes);
    if (!audio || audio->sampleRate != 8000)
      throw std::runtime_error(path.string() + ": not a 16-bit PCM WAV at 8000 Hz");
    return std::move(audio->samples);
  }
  return DecodeFrames(LoadVoiceData(path));
}

}  // namespace zqv::sim
