#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modemsim/voice/waveform_coder.h"
#include "tests/support/signal_to_noise.h"
#include "zqv/voicefile/voice_codec.h"

namespace zqv::testing_support {

// The nibble order the simulated modem codes IMA ADPCM in, found by decoding what it codes both
// ways: tests that are not about the order set it on the component, so that they hold whichever
// order the simulator takes.
inline NibbleOrder SimulatorImaOrder() {
  static const NibbleOrder order = [] {
    std::vector<std::int16_t> tone(800);
    for (std::size_t i = 0; i < tone.size(); ++i) {
      tone[i] = static_cast<std::int16_t>(8000 * std::sin(0.3 * static_cast<double>(i)));
    }
    const std::string coded = sim::WaveformCoder(sim::Codec::Ima).Encode(tone);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(coded.data()),
                                              coded.size());
    const auto snr = [&](NibbleOrder o) {
      std::vector<std::int16_t> back;
      VoiceDecoder(VoiceCodecKind::ImaAdpcm, o).Decode(bytes, back);
      return SnrDb(tone, back);
    };
    return snr(NibbleOrder::LowFirst) >= snr(NibbleOrder::HighFirst) ? NibbleOrder::LowFirst
                                                                     : NibbleOrder::HighFirst;
  }();
  return order;
}

// The same as zqv's --ima-order takes it.
inline std::string SimulatorImaOrderOption() {
  return SimulatorImaOrder() == NibbleOrder::HighFirst ? "high" : "low";
}

}  // namespace zqv::testing_support
