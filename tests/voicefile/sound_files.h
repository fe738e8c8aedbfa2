#pragma once

#include <gsm.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "zqv/voicefile/voice_file.h"

namespace zqv::test {

struct TSndCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using TSndFile = std::unique_ptr<SNDFILE, TSndCloser>;

// A tone of the given frequency in every channel.
inline void WriteTone(const std::string& path, int format, int rate, int channels, double seconds,
                      double frequency) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  TSndFile file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  for (std::size_t n = 0; n < frames; ++n) {
    const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(n) / rate;
    for (int c = 0; c < channels; ++c) {
      samples[n * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          static_cast<float>(0.5 * std::sin(phase));
    }
  }
  sf_writef_float(file.get(), samples.data(), static_cast<sf_count_t>(frames));
}

struct TSound {
  SF_INFO Info{};
  std::vector<short> Samples;  // interleaved
};

inline TSound ReadSound(const std::string& path) {
  TSound sound;
  TSndFile file(sf_open(path.c_str(), SFM_READ, &sound.Info));
  if (!file) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
  sound.Samples.resize(static_cast<std::size_t>(sound.Info.frames * sound.Info.channels));
  const sf_count_t got = sf_readf_short(file.get(), sound.Samples.data(), sound.Info.frames);
  sound.Samples.resize(static_cast<std::size_t>(got * sound.Info.channels));
  return sound;
}

struct TGsmDeleter {
  void operator()(gsm_state* state) const { gsm_destroy(state); }
};

// Decodes voice data frames with libgsm; throws on a frame it rejects.
inline std::vector<short> DecodeVoiceData(const std::vector<std::uint8_t>& voice) {
  std::unique_ptr<gsm_state, TGsmDeleter> decoder(gsm_create());
  std::vector<short> pcm;
  for (std::size_t at = 0; at + VoiceFrameSize <= voice.size(); at += VoiceFrameSize) {
    gsm_byte frame[GsmFrameSize];
    std::copy_n(voice.begin() + static_cast<std::ptrdiff_t>(at + 2), GsmFrameSize, frame);
    gsm_signal samples[160];
    if (gsm_decode(decoder.get(), frame, samples) != 0) throw std::runtime_error("bad frame");
    pcm.insert(pcm.end(), samples, samples + 160);
  }
  return pcm;
}

}  // namespace zqv::test
