#include "zqv/voicefile/voice_codec.h"

#include "zqv/voicefile/g711.h"
#include "zqv/voicefile/linear_pcm.h"
#include "zqv/voicefile/wav_writer.h"

namespace zqv {
namespace {

template <typename Code>
void EncodeEach(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& out, Code code) {
  for (const std::int16_t sample : samples) out.push_back(code(sample));
}

template <typename Expand>
void DecodeEach(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& out,
                Expand expand) {
  for (const std::uint8_t byte : bytes) out.push_back(expand(byte));
}

}  // namespace

VoiceEncoder::VoiceEncoder(VoiceCodecKind kind, NibbleOrder order) : kind_(kind) {
  if (kind == VoiceCodecKind::ImaAdpcm) state_.emplace<ImaAdpcmEncoder>(order);
  if (kind == VoiceCodecKind::Gsm) state_.emplace<GsmVoiceDataEncoder>();
}

void VoiceEncoder::Encode(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& out) {
  switch (kind_) {
    case VoiceCodecKind::Gsm:
      std::get<GsmVoiceDataEncoder>(state_).Encode(samples, out);
      break;
    case VoiceCodecKind::ImaAdpcm:
      std::get<ImaAdpcmEncoder>(state_).Encode(samples, out);
      break;
    case VoiceCodecKind::MuLaw:
      EncodeEach(samples, out, LinearToMuLaw);
      break;
    case VoiceCodecKind::ALaw:
      EncodeEach(samples, out, LinearToALaw);
      break;
    case VoiceCodecKind::Linear16:
      AppendLittle16(samples, out);
      break;
    case VoiceCodecKind::Linear8Signed:
      EncodeEach(samples, out, LinearToSigned8);
      break;
    case VoiceCodecKind::Linear8Unsigned:
      EncodeEach(samples, out, LinearToUnsigned8);
      break;
  }
}

void VoiceEncoder::Finish(std::vector<std::uint8_t>& out) {
  if (auto* ima = std::get_if<ImaAdpcmEncoder>(&state_)) ima->Finish(out);
  if (auto* gsm = std::get_if<GsmVoiceDataEncoder>(&state_)) gsm->Finish(out);
}

VoiceDecoder::VoiceDecoder(VoiceCodecKind kind, NibbleOrder order) : kind_(kind) {
  if (kind == VoiceCodecKind::ImaAdpcm) state_.emplace<ImaAdpcmDecoder>(order);
  if (kind == VoiceCodecKind::Gsm) state_.emplace<GsmVoiceDataDecoder>();
}

void VoiceDecoder::Decode(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& out) {
  switch (kind_) {
    case VoiceCodecKind::Gsm:
      std::get<GsmVoiceDataDecoder>(state_).Decode(bytes, out);
      break;
    case VoiceCodecKind::ImaAdpcm:
      std::get<ImaAdpcmDecoder>(state_).Decode(bytes, out);
      break;
    case VoiceCodecKind::MuLaw:
      DecodeEach(bytes, out, MuLawToLinear);
      break;
    case VoiceCodecKind::ALaw:
      DecodeEach(bytes, out, ALawToLinear);
      break;
    case VoiceCodecKind::Linear16: {
      if (!oddByte_.empty() && !bytes.empty()) {
        oddByte_.push_back(bytes.front());
        ReadLittle16(oddByte_, out);
        oddByte_.clear();
        bytes = bytes.subspan(1);
      }
      ReadLittle16(bytes, out);
      if (bytes.size() % 2 != 0) oddByte_.assign(1, bytes.back());
      break;
    }
    case VoiceCodecKind::Linear8Signed:
      DecodeEach(bytes, out, Signed8ToLinear);
      break;
    case VoiceCodecKind::Linear8Unsigned:
      DecodeEach(bytes, out, Unsigned8ToLinear);
      break;
  }
}

std::vector<std::uint8_t> VoiceDataToCodec(std::span<const std::uint8_t> voiceData,
                                           VoiceCodecKind kind, NibbleOrder order) {
  if (kind == VoiceCodecKind::Gsm) return {voiceData.begin(), voiceData.end()};
  std::vector<std::int16_t> samples;
  GsmVoiceDataDecoder().Decode(voiceData, samples);
  std::vector<std::uint8_t> out;
  VoiceEncoder encoder(kind, order);
  encoder.Encode(samples, out);
  encoder.Finish(out);
  return out;
}

std::vector<std::uint8_t> CodecToVoiceData(std::span<const std::uint8_t> codecBytes,
                                           VoiceCodecKind kind, NibbleOrder order) {
  if (kind == VoiceCodecKind::Gsm) return {codecBytes.begin(), codecBytes.end()};
  std::vector<std::int16_t> samples;
  VoiceDecoder(kind, order).Decode(codecBytes, samples);
  std::vector<std::uint8_t> out;
  GsmVoiceDataEncoder encoder;
  encoder.Encode(samples, out);
  encoder.Finish(out);
  return out;
}

std::vector<std::uint8_t> CodecToWav(std::span<const std::uint8_t> codecBytes, VoiceCodecKind kind,
                                     NibbleOrder order) {
  std::vector<std::int16_t> samples;
  VoiceDecoder(kind, order).Decode(codecBytes, samples);
  return MakePcmWav(samples);
}

}  // namespace zqv
