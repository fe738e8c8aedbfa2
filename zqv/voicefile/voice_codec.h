#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "zqv/protocol/voice_codec_kind.h"
#include "zqv/voicefile/gsm_voice_data.h"
#include "zqv/voicefile/ima_adpcm.h"

namespace zqv {

// 16-bit samples to the bytes a modem takes in one codec. For GSM those bytes are voice data
// frames. Keeps what a codec carries from one call to the next, so data may come in pieces.
class VoiceEncoder {
 public:
  explicit VoiceEncoder(VoiceCodecKind kind, NibbleOrder order = NibbleOrder::LowFirst);
  void Encode(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& out);
  // Writes what waits for a whole frame or byte.
  void Finish(std::vector<std::uint8_t>& out);

 private:
  VoiceCodecKind kind_;
  std::variant<std::monostate, ImaAdpcmEncoder, GsmVoiceDataEncoder> state_;
};

// A codec's bytes to 16-bit samples; the reverse of VoiceEncoder.
class VoiceDecoder {
 public:
  explicit VoiceDecoder(VoiceCodecKind kind, NibbleOrder order = NibbleOrder::LowFirst);
  void Decode(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& out);

 private:
  VoiceCodecKind kind_;
  std::variant<std::monostate, ImaAdpcmDecoder, GsmVoiceDataDecoder> state_;
  std::vector<std::uint8_t> oddByte_;  // a 16-bit sample split between two calls
};

// For a play: prepared voice data to the codec the modem took (unchanged for GSM).
std::vector<std::uint8_t> VoiceDataToCodec(std::span<const std::uint8_t> voiceData,
                                           VoiceCodecKind kind,
                                           NibbleOrder order = NibbleOrder::LowFirst);
// For a record: what the modem sent in its codec to voice data frames (unchanged for GSM).
std::vector<std::uint8_t> CodecToVoiceData(std::span<const std::uint8_t> codecBytes,
                                           VoiceCodecKind kind,
                                           NibbleOrder order = NibbleOrder::LowFirst);
// For a record to a file: what the modem sent to an 8000 Hz mono 16-bit WAV file.
std::vector<std::uint8_t> CodecToWav(std::span<const std::uint8_t> codecBytes, VoiceCodecKind kind,
                                     NibbleOrder order = NibbleOrder::LowFirst);

}  // namespace zqv
