#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zqv/protocol/voice_codec_kind.h"

namespace zqv {

// The predictor and step index that both sides of the coding carry from sample to sample.
// A modem's data phase starts from zero, without a header.
struct ImaAdpcmState {
  std::int32_t predictor = 0;
  std::int32_t stepIndex = 0;
};

std::uint8_t ImaAdpcmEncodeSample(ImaAdpcmState& state, std::int16_t sample);
std::int16_t ImaAdpcmDecodeSample(ImaAdpcmState& state, std::uint8_t nibble);

class ImaAdpcmEncoder {
 public:
  explicit ImaAdpcmEncoder(NibbleOrder order = NibbleOrder::LowFirst) : order_(order) {}
  // Appends a byte for every two samples; an odd sample waits for the next call.
  void Encode(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& out);
  // Writes a waiting odd sample with a zero nibble beside it.
  void Finish(std::vector<std::uint8_t>& out);

 private:
  void Put(std::uint8_t nibble, std::vector<std::uint8_t>& out);

  NibbleOrder order_;
  ImaAdpcmState state_;
  std::optional<std::uint8_t> pending_;
};

class ImaAdpcmDecoder {
 public:
  explicit ImaAdpcmDecoder(NibbleOrder order = NibbleOrder::LowFirst) : order_(order) {}
  // Appends two samples for every byte.
  void Decode(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& out);

 private:
  NibbleOrder order_;
  ImaAdpcmState state_;
};

}  // namespace zqv
