#include "tools/audio/gsm_wav.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "tools/audio/progress.h"
#include "tools/audio/resampler.h"
#include "tools/audio/sound_file.h"
#include "tools/audio/staged_output.h"
#include "tools/audio/tool_error.h"

namespace zqv::audio {
namespace {

constexpr int ModemRate = 8000;
constexpr sf_count_t BlockFrames = 4096;
// Inputs of at least this many seconds show a progress line.
constexpr sf_count_t LongSeconds = 30;
// Two 65-byte blocks of 320 samples: an even block count keeps the "data" chunk even, with no
// pad byte after it that some readers decode as one more block.
constexpr sf_count_t PaddingFrames = 640;

void MixToMono(const std::vector<float>& interleaved, sf_count_t frames, int channels,
               std::vector<float>& mono) {
  mono.resize(static_cast<std::size_t>(frames));
  for (sf_count_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (int c = 0; c < channels; ++c)
      sum += interleaved[static_cast<std::size_t>(f * channels + c)];
    mono[static_cast<std::size_t>(f)] = sum / static_cast<float>(channels);
  }
}

}  // namespace

void ConvertToGsmWav(const std::string& input, const std::string& output) {
  TSoundFile in = TSoundFile::OpenRead(input);
  const SF_INFO& info = in.Info();
  if (info.channels < 1 || info.samplerate < 1) {
    throw TToolError(input + ": has no usable channels or sample rate");
  }
  if (info.frames == 0) throw TToolError(input + ": holds no audio");
  // Fails before OUT is touched when the rate is out of reach.
  std::optional<TResampler> resampler;
  if (info.samplerate != ModemRate) resampler.emplace(info.samplerate, ModemRate);

  SF_INFO format{};
  format.samplerate = ModemRate;
  format.channels = 1;
  format.format = SF_FORMAT_WAV | SF_FORMAT_GSM610;
  TStagedOutput staged(output);
  TSoundFile out = TSoundFile::OpenWrite(staged.Path(), format, output);
  out.SetClipping(true);

  TProgress progress("converting " + input, info.frames, LongSeconds * info.samplerate);
  std::vector<float> interleaved(static_cast<std::size_t>(BlockFrames * info.channels));
  std::vector<float> mono;
  std::vector<float> converted;
  sf_count_t total = 0;
  sf_count_t written = 0;
  for (;;) {
    const sf_count_t got = in.ReadFrames(interleaved.data(), BlockFrames);
    total += got;
    MixToMono(interleaved, got, info.channels, mono);
    if (resampler) {
      resampler->Process(mono.data(), static_cast<long>(got), got == 0, converted);
      out.WriteFrames(converted.data(), static_cast<sf_count_t>(converted.size()));
      written += static_cast<sf_count_t>(converted.size());
    } else {
      out.WriteFrames(mono.data(), got);
      written += got;
    }
    progress.Advance(got);
    if (got == 0) break;
  }
  if (total == 0) throw TToolError(input + ": holds no audio");
  const sf_count_t missing = (PaddingFrames - written % PaddingFrames) % PaddingFrames;
  const std::vector<float> silence(static_cast<std::size_t>(missing));
  out.WriteFrames(silence.data(), missing);
  out.Close();
  staged.Commit();
}

}  // namespace zqv::audio
