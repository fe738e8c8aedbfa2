// What a file is to a play, from arbitrary bytes. The input is classified as it stands, and
// also read as the recipe of a WAV file: chunks of any tag and length before its "fmt " chunk,
// whose fields the chunk walk must find. The library's own GSM WAV and voice data classify as
// voice data, its PCM WAV as audio to convert.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "tools/audio/voice_data.h"
#include "tools/audio/wav_format.h"
#include "zqv/base/memory_stream.h"
#include "zqv/voicefile/gsm_wav.h"
#include "zqv/voicefile/voice_file.h"
#include "zqv/voicefile/wav_writer.h"

namespace {

using zqv::audio::ClassifyVoiceBytes;
using zqv::audio::ReadWavFormat;
using zqv::audio::VoiceKind;
using zqv::audio::WavFormat;
using zqv::fuzz::Require;

// Reads the recipe's bytes in order; zeros once they run out.
class TRecipe {
 public:
  explicit TRecipe(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
  std::uint8_t Next() { return FAt < FBytes.size() ? FBytes[FAt++] : 0; }
  std::uint32_t Next16() { return Next() | (std::uint32_t{Next()} << 8); }
  std::uint32_t Next32() { return Next16() | (Next16() << 16); }

 private:
  std::span<const std::uint8_t> FBytes;
  std::size_t FAt = 0;
};

void Put(std::vector<std::uint8_t>& out, std::string_view tag) {
  out.insert(out.end(), tag.begin(), tag.end());
}

void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

bool IsGsmVoiceFormat(const WavFormat& format) {
  return format.tag == zqv::audio::WavFormatGsm610 && format.channels == 1 && format.rate == 8000;
}

// A WAV file with up to three chunks of the recipe's tags and lengths (odd ones padded) before
// a "fmt " chunk of its fields, then a short "data" chunk.
void CheckChunkWalk(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  static constexpr std::string_view kTags[] = {"LIST"sv,  "fact"sv, "junk"sv,
                                               "fmt\0"sv, "FMT "sv, "data"sv};
  TRecipe recipe(bytes);
  std::vector<std::uint8_t> wav;
  Put(wav, "RIFF");
  PutLittle(wav, 0, 4);  // the walk does not depend on the RIFF length
  Put(wav, "WAVE");
  const int chunks = recipe.Next() % 4;
  for (int n = 0; n < chunks; ++n) {
    Put(wav, kTags[recipe.Next() % std::size(kTags)]);
    const std::uint32_t length = recipe.Next();
    PutLittle(wav, length, 4);
    for (std::uint32_t k = 0; k < length + (length & 1); ++k) wav.push_back(recipe.Next());
  }
  WavFormat written;
  written.tag = static_cast<std::uint16_t>(recipe.Next16());
  written.channels = static_cast<std::uint16_t>(recipe.Next16());
  written.rate = recipe.Next32();
  Put(wav, "fmt ");
  PutLittle(wav, 16, 4);
  PutLittle(wav, written.tag, 2);
  PutLittle(wav, written.channels, 2);
  PutLittle(wav, written.rate, 4);
  PutLittle(wav, 0, 4);  // the rest of the fields
  PutLittle(wav, 0, 4);
  Put(wav, "data");
  PutLittle(wav, 2, 4);
  PutLittle(wav, 0, 2);

  const auto format = ReadWavFormat(wav);
  Require(format && format->tag == written.tag && format->channels == written.channels &&
          format->rate == written.rate);
  const auto kind = ClassifyVoiceBytes(wav);
  Require(IsGsmVoiceFormat(written) ? kind == VoiceKind::GsmWav : !kind.has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);
  const auto kind = ClassifyVoiceBytes(input);
  const auto format = ReadWavFormat(input);
  const bool riff = size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
  const bool marker =
      size >= 2 && data[0] == data[1] && (data[0] == 0xFE || data[0] == 0xA5 || data[0] == 0xB6);
  bool frames = size > 0 && size % zqv::GsmFrameSize == 0;
  for (std::size_t at = 0; frames && at < size; at += zqv::GsmFrameSize) {
    frames = (data[at] >> 4) == 0xD;
  }
  // No RIFF header, no format; and the kinds are tried in their documented order.
  Require(riff || !format);
  std::optional<VoiceKind> expected;
  if (marker) {
    expected = VoiceKind::ModemData;
  } else if (format && IsGsmVoiceFormat(*format)) {
    expected = VoiceKind::GsmWav;
  } else if (!riff && frames) {
    expected = VoiceKind::GsmFrames;
  }
  Require(kind == expected);

  CheckChunkWalk(input);

  // The input as voice data: framed, and as the GSM WAV a record writes.
  zqv::TMemoryStream framed;
  framed.Write(data, size);
  framed.SetPosition(0);
  zqv::FrameVoiceData(framed);
  if (framed.Size() > 0) Require(ClassifyVoiceBytes(framed.Bytes()) == VoiceKind::ModemData);
  const std::vector<std::uint8_t> gsmWav = zqv::MakeGsmWav(framed.Bytes());
  Require(ClassifyVoiceBytes(gsmWav) == VoiceKind::GsmWav);

  // The input as 16-bit samples: a PCM WAV is audio, not voice data.
  std::vector<std::int16_t> samples(size / 2);
  if (!samples.empty()) std::memcpy(samples.data(), data, samples.size() * 2);
  const std::vector<std::uint8_t> pcm = zqv::MakePcmWav(samples);
  const auto pcmFormat = ReadWavFormat(pcm);
  Require(pcmFormat && pcmFormat->tag == 1 && pcmFormat->channels == 1 && pcmFormat->rate == 8000);
  Require(!ClassifyVoiceBytes(pcm).has_value());
  return 0;
}
