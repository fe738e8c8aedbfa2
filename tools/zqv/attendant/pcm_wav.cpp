#include "tools/zqv/attendant/pcm_wav.h"

#include <cstdint>
#include <vector>

#include "tools/audio/sound_file.h"

namespace zqv::cli {
namespace {

void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

std::optional<std::string> PcmWav(const std::string& file) {
  std::vector<short> samples;
  int channels = 1;
  int rate = 8000;
  try {
    audio::TSoundFile sound = audio::TSoundFile::OpenRead(file);
    channels = sound.Info().channels;
    rate = sound.Info().samplerate;
    std::vector<short> block(4096 * static_cast<std::size_t>(channels));
    while (const sf_count_t got = sound.ReadFrames(block.data(), 4096)) {
      samples.insert(samples.end(), block.begin(), block.begin() + got * channels);
    }
  } catch (const audio::TToolError&) {
    return std::nullopt;
  }
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string wav = "RIFF";
  Put(wav, 36 + dataBytes, 4);
  wav += "WAVEfmt ";
  Put(wav, 16, 4);
  Put(wav, 1, 2);  // PCM
  Put(wav, static_cast<std::uint32_t>(channels), 2);
  Put(wav, static_cast<std::uint32_t>(rate), 4);
  Put(wav, static_cast<std::uint32_t>(rate * channels * 2), 4);
  Put(wav, static_cast<std::uint32_t>(channels * 2), 2);
  Put(wav, 16, 2);
  wav += "data";
  Put(wav, dataBytes, 4);
  for (const short s : samples) Put(wav, static_cast<std::uint16_t>(s), 2);
  return wav;
}

}  // namespace zqv::cli
