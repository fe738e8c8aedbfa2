#include "zqv/voicefile/gsm_voice_data.h"

#include "zqv/voicefile/gsm_support.h"

// A build without libgsm: the coders refuse to exist, with a reason the caller can show.
namespace zqv {

bool GsmCodecBuiltIn() {
  return false;
}

void GsmStateDeleter::operator()(gsm_state*) const {}

GsmVoiceDataDecoder::GsmVoiceDataDecoder() {
  throw EGsmCodecMissing();
}

void GsmVoiceDataDecoder::Decode(std::span<const std::uint8_t>, std::vector<std::int16_t>&) {}

void GsmVoiceDataDecoder::DecodeFrame(const std::uint8_t*, std::vector<std::int16_t>&) {}

GsmVoiceDataEncoder::GsmVoiceDataEncoder() {
  throw EGsmCodecMissing();
}

void GsmVoiceDataEncoder::Encode(std::span<const std::int16_t>, std::vector<std::uint8_t>&) {}

void GsmVoiceDataEncoder::Finish(std::vector<std::uint8_t>&) {}

void GsmVoiceDataEncoder::EncodeFrame(std::vector<std::uint8_t>&) {}

}  // namespace zqv
