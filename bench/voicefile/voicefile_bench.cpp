// PrepareVoiceFile on ten minutes of WAV49 audio, beside the plain per-bit loop and beside
// spandsp's unpack_wav49 + pack_voip, all three giving the same bytes.
#include <benchmark/benchmark.h>
#include <spandsp/telephony.h>
//
#include <spandsp/gsm0610.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "zqv/voicefile/voice_file.h"
#include "zqv/voicefile/wav49_block.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

constexpr std::size_t BlocksPerSecond = 8000 / 320;
constexpr std::size_t Seconds = 600;
constexpr std::size_t Blocks = BlocksPerSecond * Seconds;

void PutLittle32(TBytes& bytes, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// The sample greeting's blocks, repeated to ten minutes, in its own WAV header.
TBytes TenMinuteWav() {
  zqv::TMemoryStream greeting;
  greeting.LoadFromFile(std::string(ZQV_SAMPLES_DIR) + "/greeting.wav");
  const TBytes file = greeting.Bytes();
  constexpr std::size_t DataAt = 60;
  if (file.size() < DataAt + zqv::Wav49BlockSize || std::memcmp(&file[52], "data", 4) != 0) {
    throw std::runtime_error("samples/greeting.wav is not the expected GSM 6.10 WAV");
  }
  const std::size_t sampleBlocks = (file.size() - DataAt) / zqv::Wav49BlockSize;
  TBytes wav(file.begin(), file.begin() + DataAt);
  for (std::size_t n = 0; n < Blocks; ++n) {
    const auto block = file.begin() + static_cast<std::ptrdiff_t>(DataAt + (n % sampleBlocks) *
                                                                               zqv::Wav49BlockSize);
    wav.insert(wav.end(), block, block + zqv::Wav49BlockSize);
  }
  PutLittle32(wav, 4, static_cast<std::uint32_t>(wav.size() - 8));
  PutLittle32(wav, 48, static_cast<std::uint32_t>(Blocks * 320));
  PutLittle32(wav, 56, static_cast<std::uint32_t>(Blocks * zqv::Wav49BlockSize));
  return wav;
}

const TBytes& Input() {
  static const TBytes input = TenMinuteWav();
  return input;
}

// The three ways to turn one block into two RFC 3551 frames.
void RepackTable(const std::uint8_t* block, std::uint8_t* frames) {
  zqv::RepackWav49Block(block, frames);
}

void RepackPerBit(const std::uint8_t* block, std::uint8_t* frames) {
  zqv::RepackWav49BlockBitwise(block, frames);
}

void RepackSpandsp(const std::uint8_t* block, std::uint8_t* frames) {
  gsm0610_frame_t unpacked[2];
  gsm0610_unpack_wav49(unpacked, block);
  gsm0610_pack_voip(frames, &unpacked[0]);
  gsm0610_pack_voip(frames + zqv::GsmFrameSize, &unpacked[1]);
}

using TRepack = void (*)(const std::uint8_t*, std::uint8_t*);

// PrepareVoiceFile's steps for a RIFF file, with the repacking stage built on the given
// block function the same way as the library's.
void PrepareWith(zqv::TMemoryStream& stream, TRepack repack) {
  stream.SetPosition(0);
  zqv::ExtractRiffData(stream);
  stream.SetPosition(0);
  const std::size_t blocks = stream.Size() / zqv::Wav49BlockSize;
  zqv::TMemoryStream output;
  output.SetSize(blocks * zqv::Wav49PairSize);
  for (std::size_t n = 0; n < blocks; ++n) {
    repack(stream.Data() + n * zqv::Wav49BlockSize, output.Data() + n * zqv::Wav49PairSize);
  }
  stream = std::move(output);
  stream.SetPosition(0);
  zqv::FrameVoiceData(stream);
  stream.SetPosition(0);
}

void Load(zqv::TMemoryStream& stream) {
  stream.Clear();
  stream.Write(Input().data(), Input().size());
}

void SetRates(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PrepareVoiceFile(benchmark::State& state) {
  zqv::TMemoryStream stream;
  for (auto _ : state) {
    state.PauseTiming();
    Load(stream);
    state.ResumeTiming();
    if (zqv::PrepareVoiceFile(stream) != 0) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(stream.Data());
  }
  SetRates(state, Input().size());
}

void BM_PrepareWith(benchmark::State& state, TRepack repack) {
  zqv::TMemoryStream stream;
  for (auto _ : state) {
    state.PauseTiming();
    Load(stream);
    state.ResumeTiming();
    PrepareWith(stream, repack);
    benchmark::DoNotOptimize(stream.Data());
  }
  SetRates(state, Input().size());
}

// The repacking alone, block after block in plain buffers.
void BM_RepackOnly(benchmark::State& state, TRepack repack) {
  const std::uint8_t* blocks = Input().data() + 60;
  std::vector<std::uint8_t> out(Blocks * zqv::Wav49PairSize);
  for (auto _ : state) {
    for (std::size_t n = 0; n < Blocks; ++n) {
      repack(blocks + n * zqv::Wav49BlockSize, out.data() + n * zqv::Wav49PairSize);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetRates(state, Blocks * zqv::Wav49BlockSize);
}

BENCHMARK(BM_PrepareVoiceFile)->Name("PrepareVoiceFile/zqv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareWith, per_bit, RepackPerBit)
    ->Name("PrepareVoiceFile/per_bit_loop")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareWith, spandsp, RepackSpandsp)
    ->Name("PrepareVoiceFile/spandsp")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RepackOnly, table, RepackTable)
    ->Name("RepackOnly/zqv_table")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RepackOnly, per_bit, RepackPerBit)
    ->Name("RepackOnly/per_bit_loop")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RepackOnly, spandsp, RepackSpandsp)
    ->Name("RepackOnly/spandsp")
    ->Unit(benchmark::kMillisecond);

// All three must give the same voice data before any of them is timed.
bool SameOutput() {
  zqv::TMemoryStream ours;
  Load(ours);
  if (zqv::PrepareVoiceFile(ours) != 0) return false;
  zqv::TMemoryStream perBit;
  Load(perBit);
  PrepareWith(perBit, RepackPerBit);
  zqv::TMemoryStream spandsp;
  Load(spandsp);
  PrepareWith(spandsp, RepackSpandsp);
  std::printf("input %zu bytes (%zu s of WAV49), output %zu bytes of voice data\n", Input().size(),
              Seconds, ours.Size());
  return ours.Size() == Blocks * 2 * zqv::VoiceFrameSize && ours.Bytes() == perBit.Bytes() &&
         ours.Bytes() == spandsp.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    if (!SameOutput()) {
      std::fprintf(stderr, "voicefile_bench: the three conversions differ\n");
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "voicefile_bench: %s\n", error.what());
    return 1;
  }
  std::printf("outputs identical: zqv, per-bit loop, spandsp\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
