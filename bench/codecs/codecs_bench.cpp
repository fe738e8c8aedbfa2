// Conversion cost of one minute of voice for each codec, both ways. The "realtime" counter is
// seconds of voice converted per second of CPU: how far below real time the host stays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "speech_like.h"
#include "zqv/voicefile/voice_codec.h"

namespace {

using zqv::VoiceCodecKind;

constexpr double kSeconds = 60;

const std::vector<std::uint8_t>& VoiceData() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> out;
    zqv::VoiceEncoder encoder(VoiceCodecKind::Gsm);
    encoder.Encode(zqv::test::SpeechLike(kSeconds, 1), out);
    encoder.Finish(out);
    return out;
  }();
  return data;
}

void Report(benchmark::State& state) {
  state.counters["realtime"] = benchmark::Counter(
      kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Play(benchmark::State& state, VoiceCodecKind kind) {
  const auto& data = VoiceData();
  for (auto _ : state) benchmark::DoNotOptimize(zqv::VoiceDataToCodec(data, kind));
  Report(state);
}

void Record(benchmark::State& state, VoiceCodecKind kind) {
  const auto line = zqv::VoiceDataToCodec(VoiceData(), kind);
  for (auto _ : state) benchmark::DoNotOptimize(zqv::CodecToVoiceData(line, kind));
  Report(state);
}

void RecordToWav(benchmark::State& state, VoiceCodecKind kind) {
  const auto line = zqv::VoiceDataToCodec(VoiceData(), kind);
  for (auto _ : state) benchmark::DoNotOptimize(zqv::CodecToWav(line, kind));
  Report(state);
}

#define CODEC_BENCHMARKS(name, kind)                                    \
  BENCHMARK_CAPTURE(Play, name, kind)->Unit(benchmark::kMillisecond);   \
  BENCHMARK_CAPTURE(Record, name, kind)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(RecordToWav, name, kind)->Unit(benchmark::kMillisecond)

CODEC_BENCHMARKS(ima_adpcm, VoiceCodecKind::ImaAdpcm);
CODEC_BENCHMARKS(mu_law, VoiceCodecKind::MuLaw);
CODEC_BENCHMARKS(a_law, VoiceCodecKind::ALaw);
CODEC_BENCHMARKS(linear16, VoiceCodecKind::Linear16);
CODEC_BENCHMARKS(linear8_signed, VoiceCodecKind::Linear8Signed);
CODEC_BENCHMARKS(linear8_unsigned, VoiceCodecKind::Linear8Unsigned);
BENCHMARK_CAPTURE(RecordToWav, gsm, VoiceCodecKind::Gsm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
