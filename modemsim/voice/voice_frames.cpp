#include "modemsim/voice/voice_frames.h"

#include <gsm.h>

#include <algorithm>
#include <new>

namespace zqv::sim {

bool IsWellFramed(std::string_view frame) {
  return frame.size() == kVoiceFrameSize && frame.substr(0, 2) == "\xfe\xfe" &&
         frame.substr(35) == std::string_view("\0\xa5\xa5", 3);
}

std::string FrameGsm(std::string_view gsmFrame) {
  std::string frame("\xfe\xfe");
  frame += gsmFrame;
  frame += std::string_view("\0\xa5\xa5", 3);
  return frame;
}

void GsmCodec::Destroy::operator()(gsm_state* state) const {
  gsm_destroy(state);
}

GsmCodec::GsmCodec() : state_(gsm_create()) {
  if (!state_) throw std::bad_alloc();
}

std::optional<PcmFrame> GsmCodec::Decode(std::string_view gsmFrame) {
  if (gsmFrame.size() != kGsmFrameSize) return std::nullopt;
  gsm_byte bytes[kGsmFrameSize];
  for (std::size_t i = 0; i < kGsmFrameSize; ++i) bytes[i] = static_cast<gsm_byte>(gsmFrame[i]);
  PcmFrame pcm{};
  if (gsm_decode(state_.get(), bytes, pcm.data()) != 0) return std::nullopt;
  return pcm;
}

std::string GsmCodec::Encode(const PcmFrame& samples) {
  PcmFrame in = samples;  // gsm_encode takes a non-const buffer
  gsm_byte bytes[kGsmFrameSize];
  gsm_encode(state_.get(), in.data(), bytes);
  return std::string(reinterpret_cast<const char*>(bytes), kGsmFrameSize);
}

std::string SilenceFrame() {
  GsmCodec codec;
  return FrameGsm(codec.Encode(PcmFrame{}));
}

std::string EncodeFrames(std::span<const std::int16_t> samples) {
  GsmCodec codec;
  std::string out;
  for (std::size_t at = 0; at + kSamplesPerFrame <= samples.size(); at += kSamplesPerFrame) {
    PcmFrame pcm;
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), kSamplesPerFrame, pcm.begin());
    out += FrameGsm(codec.Encode(pcm));
  }
  return out;
}

std::vector<std::int16_t> DecodeFrames(std::string_view frames) {
  GsmCodec codec;
  std::vector<std::int16_t> out;
  for (std::size_t at = 0; at + kVoiceFrameSize <= frames.size(); at += kVoiceFrameSize) {
    const std::string_view frame = frames.substr(at, kVoiceFrameSize);
    if (!IsWellFramed(frame)) continue;
    if (const auto pcm = codec.Decode(frame.substr(2, kGsmFrameSize)))
      out.insert(out.end(), pcm->begin(), pcm->end());
  }
  return out;
}

}  // namespace zqv::sim
