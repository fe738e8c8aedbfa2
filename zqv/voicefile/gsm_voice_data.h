#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct gsm_state;  // libgsm's coder state; gsm.h stays out of this header

namespace zqv {

struct GsmStateDeleter {
  void operator()(gsm_state* state) const;
};
using GsmState = std::unique_ptr<gsm_state, GsmStateDeleter>;

// Samples in one GSM 06.10 frame: 20 ms at 8000 Hz.
inline constexpr std::size_t kGsmFrameSamples = 160;

// Voice data frames (0xFE 0xFE, a 33-byte GSM frame, 0x00 0xA5 0xA5) to 16-bit samples, with
// libgsm. Bytes may come in pieces of any size; a frame that is not a voice data frame, or
// whose GSM frame does not decode, gives a frame of silence, so that the timing holds.
class GsmVoiceDataDecoder {
 public:
  GsmVoiceDataDecoder();
  void Decode(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& out);

 private:
  void DecodeFrame(const std::uint8_t* frame, std::vector<std::int16_t>& out);

  GsmState gsm_;
  std::vector<std::uint8_t> partial_;
};

// 16-bit samples to voice data frames, with libgsm; samples short of a frame wait for the next
// call, and Finish pads them with silence.
class GsmVoiceDataEncoder {
 public:
  GsmVoiceDataEncoder();
  void Encode(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& out);
  void Finish(std::vector<std::uint8_t>& out);

 private:
  void EncodeFrame(std::vector<std::uint8_t>& out);

  GsmState gsm_;
  std::vector<std::int16_t> partial_;
};

}  // namespace zqv
