#include "zqv/voicefile/gsm_voice_data.h"

#include <gsm.h>

#include <algorithm>
#include <new>

#include "zqv/voicefile/gsm_layout.h"
#include "zqv/voicefile/gsm_support.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv {
namespace {

GsmState CreateGsm() {
  GsmState state(gsm_create());
  if (!state) throw std::bad_alloc();
  return state;
}

constexpr std::size_t kGsmAt = 2;

}  // namespace

bool GsmCodecBuiltIn() {
  return true;
}

void GsmStateDeleter::operator()(gsm_state* state) const {
  gsm_destroy(state);
}

GsmVoiceDataDecoder::GsmVoiceDataDecoder() : gsm_(CreateGsm()) {}

void GsmVoiceDataDecoder::DecodeFrame(const std::uint8_t* frame, std::vector<std::int16_t>& out) {
  const std::size_t at = out.size();
  out.resize(at + kGsmFrameSamples);
  const bool framed = frame[0] == 0xFE && frame[1] == 0xFE;
  // gsm_decode takes a non-const frame pointer but only reads it.
  gsm_byte gsmFrame[GsmFrameSize];
  std::copy_n(frame + kGsmAt, GsmFrameSize, gsmFrame);
  if (!framed || gsm_decode(gsm_.get(), gsmFrame, out.data() + at) != 0) {
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), 0);
  }
}

void GsmVoiceDataDecoder::Decode(std::span<const std::uint8_t> bytes,
                                 std::vector<std::int16_t>& out) {
  if (!partial_.empty()) {
    const std::size_t take = std::min(VoiceFrameSize - partial_.size(), bytes.size());
    partial_.insert(partial_.end(), bytes.begin(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (partial_.size() < VoiceFrameSize) return;
    DecodeFrame(partial_.data(), out);
    partial_.clear();
  }
  while (bytes.size() >= VoiceFrameSize) {
    DecodeFrame(bytes.data(), out);
    bytes = bytes.subspan(VoiceFrameSize);
  }
  partial_.assign(bytes.begin(), bytes.end());
}

GsmVoiceDataEncoder::GsmVoiceDataEncoder() : gsm_(CreateGsm()) {}

void GsmVoiceDataEncoder::EncodeFrame(std::vector<std::uint8_t>& out) {
  const std::size_t at = out.size();
  out.resize(at + VoiceFrameSize);
  std::uint8_t* frame = out.data() + at;
  frame[0] = 0xFE;
  frame[1] = 0xFE;
  gsm_encode(gsm_.get(), partial_.data(), frame + kGsmAt);
  frame[35] = 0x00;
  frame[36] = 0xA5;
  frame[37] = 0xA5;
  partial_.clear();
}

void GsmVoiceDataEncoder::Encode(std::span<const std::int16_t> samples,
                                 std::vector<std::uint8_t>& out) {
  for (const std::int16_t sample : samples) {
    partial_.push_back(sample);
    if (partial_.size() == kGsmFrameSamples) EncodeFrame(out);
  }
}

void GsmVoiceDataEncoder::Finish(std::vector<std::uint8_t>& out) {
  if (partial_.empty()) return;
  partial_.resize(kGsmFrameSamples, 0);
  EncodeFrame(out);
}

}  // namespace zqv
