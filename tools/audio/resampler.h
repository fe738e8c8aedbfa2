#pragma once

#include <samplerate.h>

#include <memory>
#include <vector>

namespace zqv::audio {

// Mono sample-rate conversion with libsamplerate, fed block by block.
class TResampler {
 public:
  // TToolError when libsamplerate cannot convert from inputRate to outputRate.
  TResampler(int inputRate, int outputRate);

  // Converts the next block; with last set, also drains what the converter holds back.
  // The result replaces the content of output.
  void Process(const float* input, long frames, bool last, std::vector<float>& output);

 private:
  struct TDeleter {
    void operator()(SRC_STATE* state) const { src_delete(state); }
  };

  double ratio_;
  std::unique_ptr<SRC_STATE, TDeleter> state_;
};

}  // namespace zqv::audio
