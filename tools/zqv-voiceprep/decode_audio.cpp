#include <gsm.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "modes.h"
#include "publish_output.h"
#include "tools/audio/file_bytes.h"
#include "tools/audio/progress.h"
#include "tools/audio/sound_file.h"
#include "tools/audio/tool_error.h"
#include "voice_data_framing.h"
#include "zqv/tool_support.h"

namespace zqv::voiceprep {
namespace {

using namespace zqv::audio;

constexpr int ModemRate = 8000;
constexpr int FrameSamples = 160;
constexpr sf_count_t BlockFrames = 4096;
// Inputs of at least this many seconds show a progress line.
constexpr sf_count_t LongSeconds = 30;

struct TGsmDeleter {
  void operator()(gsm_state* state) const { gsm_destroy(state); }
};

SF_INFO Pcm16Wav(int rate, int channels) {
  SF_INFO format{};
  format.samplerate = rate;
  format.channels = channels;
  format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  return format;
}

// Writes to `path` what becomes `output`; messages name `output`.
void DecodeVoiceData(const std::string& input, const std::vector<std::uint8_t>& bytes,
                     const std::string& path, const std::string& output) {
  if (bytes.size() % VoiceFrameSize != 0) {
    throw TToolError(input + ": not voice data: " + std::to_string(bytes.size()) +
                     " bytes is not a whole number of 38-byte frames");
  }
  std::unique_ptr<gsm_state, TGsmDeleter> decoder(gsm_create());
  if (!decoder) throw TToolError("libgsm: cannot create a decoder");

  TSoundFile out = TSoundFile::OpenWrite(path, Pcm16Wav(ModemRate, 1), output);
  const std::size_t frames = bytes.size() / VoiceFrameSize;
  TProgress progress("decoding " + input, static_cast<std::int64_t>(frames) * FrameSamples,
                     LongSeconds * ModemRate);
  std::array<gsm_byte, GsmFrameSize> frame;
  std::array<gsm_signal, FrameSamples> samples;
  for (std::size_t n = 0; n < frames; ++n) {
    const std::uint8_t* wrapped = bytes.data() + n * VoiceFrameSize;
    if (!HasVoiceFraming(std::span<const std::uint8_t, VoiceFrameSize>(wrapped, VoiceFrameSize))) {
      throw TToolError(input + ": not voice data: frame " + std::to_string(n + 1) +
                       " lacks the 0xFE 0xFE ... 0x00 0xA5 0xA5 framing");
    }
    std::copy(wrapped + 2, wrapped + 2 + GsmFrameSize, frame.begin());
    if (gsm_decode(decoder.get(), frame.data(), samples.data()) != 0) {
      throw TToolError(input + ": frame " + std::to_string(n + 1) +
                       " holds no GSM 06.10 frame (signature nibble is not 0xD)");
    }
    out.WriteFrames(samples.data(), FrameSamples);
    progress.Advance(FrameSamples);
  }
  out.Close();
}

TSoundFile OpenAudio(const std::string& input) {
  try {
    return TSoundFile::OpenRead(input);
  } catch (const TSoundOpenError& error) {
    throw TToolError(input + ": neither audio that libsndfile reads (" + error.Reason +
                     ") nor voice data (38-byte frames that begin 0xFE 0xFE)");
  }
}

void DecodeAudio(const std::string& input, const std::string& path, const std::string& output) {
  TSoundFile in = OpenAudio(input);
  const SF_INFO& info = in.Info();
  if (info.channels < 1 || info.samplerate < 1) {
    throw TToolError(input + ": has no usable channels or sample rate");
  }
  TSoundFile out = TSoundFile::OpenWrite(path, Pcm16Wav(info.samplerate, info.channels), output);
  TProgress progress("decoding " + input, info.frames, LongSeconds * info.samplerate);
  std::vector<short> block(static_cast<std::size_t>(BlockFrames * info.channels));
  while (const sf_count_t got = in.ReadFrames(block.data(), BlockFrames)) {
    out.WriteFrames(block.data(), got);
    progress.Advance(got);
  }
  out.Close();
}

}  // namespace

void DecodeToPcmWav(const std::string& input, const std::string& output) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(input);
  PublishOutput(output, [&](const std::string& path) {
    if (LooksLikeVoiceData(bytes)) {
      DecodeVoiceData(input, bytes, path, output);
    } else {
      DecodeAudio(input, path, output);
    }
  });
}

}  // namespace zqv::voiceprep
