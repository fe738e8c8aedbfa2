#include "zqv/voicefile/wav_writer.h"

#include <string_view>

#include "zqv/voicefile/linear_pcm.h"

namespace zqv {
namespace {

void PutTag(std::vector<std::uint8_t>& out, std::string_view tag) {
  out.insert(out.end(), tag.begin(), tag.end());
}

void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

}  // namespace

std::vector<std::uint8_t> MakePcmWav(std::span<const std::int16_t> samples) {
  constexpr std::uint32_t kRate = 8000;
  constexpr std::uint32_t kBlockAlign = 2;
  const auto dataSize = static_cast<std::uint32_t>(samples.size() * kBlockAlign);
  std::vector<std::uint8_t> wav;
  wav.reserve(44 + dataSize);
  PutTag(wav, "RIFF");
  PutLittle(wav, 36 + dataSize, 4);
  PutTag(wav, "WAVE");
  PutTag(wav, "fmt ");
  PutLittle(wav, 16, 4);
  PutLittle(wav, 1, 2);  // PCM
  PutLittle(wav, 1, 2);  // mono
  PutLittle(wav, kRate, 4);
  PutLittle(wav, kRate * kBlockAlign, 4);
  PutLittle(wav, kBlockAlign, 2);
  PutLittle(wav, 16, 2);
  PutTag(wav, "data");
  PutLittle(wav, dataSize, 4);
  AppendLittle16(samples, wav);
  return wav;
}

}  // namespace zqv
