#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct gsm_state;

namespace zqv::sim {

// The voice data frame: 0xFE 0xFE, a 33-byte GSM 06.10 frame (RFC 3551 layout), 0x00 0xA5 0xA5.
inline constexpr std::size_t kVoiceFrameSize = 38;
inline constexpr std::size_t kGsmFrameSize = 33;
inline constexpr std::size_t kSamplesPerFrame = 160;

bool IsWellFramed(std::string_view frame);
std::string FrameGsm(std::string_view gsmFrame);  // wraps 33 bytes into a 38-byte frame

using PcmFrame = std::array<std::int16_t, kSamplesPerFrame>;

// A GSM 06.10 coder in its standard (not WAV49) packing.
class GsmCodec {
 public:
  GsmCodec();
  // nullopt when the bytes are not a GSM frame (the signature nibble is wrong).
  std::optional<PcmFrame> Decode(std::string_view gsmFrame);
  std::string Encode(const PcmFrame& samples);

 private:
  struct Destroy {
    void operator()(gsm_state* state) const;
  };
  std::unique_ptr<gsm_state, Destroy> state_;
};

// One 38-byte frame of silence.
std::string SilenceFrame();

// Audio to 38-byte frames (a last piece of a frame is dropped) and back (frames that are not
// well framed or not GSM are skipped).
std::string EncodeFrames(std::span<const std::int16_t> samples);
std::vector<std::int16_t> DecodeFrames(std::string_view frames);

}  // namespace zqv::sim
