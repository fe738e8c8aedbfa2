#include "modemsim/voice/wav_file.h"

#include <fstream>
#include <string>

namespace zqv::sim {
namespace {

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::uint32_t GetLe(std::string_view in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return value;
}

}  // namespace

bool WriteWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
              int sampleRate) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, static_cast<std::uint32_t>(sampleRate), 4);
  PutLe(out, static_cast<std::uint32_t>(sampleRate) * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, dataBytes, 4);
  for (const std::int16_t s : samples) PutLe(out, static_cast<std::uint16_t>(s), 2);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

std::optional<PcmAudio> ParsePcmWav(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
    return std::nullopt;
  int channels = 0;
  int bits = 0;
  PcmAudio audio;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string_view tag = bytes.substr(at, 4);
    const std::size_t size = GetLe(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    if (size > bytes.size() - body) return std::nullopt;
    if (tag == "fmt " && size >= 16) {
      if (GetLe(bytes, body, 2) != 1) return std::nullopt;  // not PCM
      channels = static_cast<int>(GetLe(bytes, body + 2, 2));
      audio.sampleRate = static_cast<int>(GetLe(bytes, body + 4, 4));
      bits = static_cast<int>(GetLe(bytes, body + 14, 2));
    } else if (tag == "data") {
      if (channels < 1 || bits != 16) return std::nullopt;
      const std::size_t step = 2 * static_cast<std::size_t>(channels);
      for (std::size_t i = body; i + step <= body + size; i += step)
        audio.samples.push_back(static_cast<std::int16_t>(GetLe(bytes, i, 2)));
      return audio;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace zqv::sim
