#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modemsim/voice/codecs.h"

namespace zqv::sim {

// Turns 8000 Hz audio into the bytes of one of the sample codecs (G.711, IMA ADPCM, linear
// PCM) and back, with spandsp doing G.711 and IMA ADPCM. One coder serves one direction of one
// data phase: IMA ADPCM carries its step state from call to call. GSM is not one of these.
//
// Byte forms: 16-bit linear little-endian; 8-bit signed two's complement, unsigned offset by
// 128, both the top byte of the sample; IMA ADPCM two samples a byte, the earlier in the low
// nibble unless asked otherwise, no block headers.
class WaveformCoder {
 public:
  explicit WaveformCoder(Codec codec, ImaOrder imaOrder = ImaOrder::LowFirst);
  ~WaveformCoder();
  WaveformCoder(const WaveformCoder&) = delete;
  WaveformCoder& operator=(const WaveformCoder&) = delete;

  Codec codec() const { return codec_; }
  std::vector<std::int16_t> Decode(std::string_view bytes);
  std::string Encode(std::span<const std::int16_t> samples);

 private:
  struct Ima;
  Codec codec_;
  ImaOrder imaOrder_;
  std::unique_ptr<Ima> ima_;
};

}  // namespace zqv::sim
