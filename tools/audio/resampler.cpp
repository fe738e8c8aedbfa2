#include "tools/audio/resampler.h"

#include <array>
#include <string>

#include "tools/audio/tool_error.h"

namespace zqv::audio {

TResampler::TResampler(int inputRate, int outputRate)
    : ratio_(static_cast<double>(outputRate) / inputRate) {
  if (!src_is_valid_ratio(ratio_)) {
    throw TToolError("a sample rate of " + std::to_string(inputRate) +
                     " Hz cannot be converted to " + std::to_string(outputRate) + " Hz");
  }
  int error = 0;
  state_.reset(src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error));
  if (!state_) throw TToolError(std::string("resampler: ") + src_strerror(error));
}

void TResampler::Process(const float* input, long frames, bool last, std::vector<float>& output) {
  output.clear();
  std::array<float, 4096> buffer;
  SRC_DATA data{};
  data.data_in = input;
  data.input_frames = frames;
  data.end_of_input = last ? 1 : 0;
  data.src_ratio = ratio_;
  for (;;) {
    data.data_out = buffer.data();
    data.output_frames = static_cast<long>(buffer.size());
    if (const int error = src_process(state_.get(), &data); error != 0) {
      throw TToolError(std::string("resampler: ") + src_strerror(error));
    }
    output.insert(output.end(), buffer.begin(), buffer.begin() + data.output_frames_gen);
    data.data_in += data.input_frames_used;
    data.input_frames -= data.input_frames_used;
    // Done when the block is used up and, at the end, nothing more comes out.
    const bool stalled = data.input_frames_used == 0 && data.output_frames_gen == 0;
    if (stalled || (data.input_frames == 0 && (!last || data.output_frames_gen == 0))) break;
  }
}

}  // namespace zqv::audio
