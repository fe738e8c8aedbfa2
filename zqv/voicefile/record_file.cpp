#include "zqv/voicefile/record_file.h"

#include <algorithm>
#include <limits>

#include "zqv/voicefile/linear_pcm.h"

namespace zqv {

namespace {

// What the last blocks can add at the end: the second frame of a pair, then one block to
// make the count even.
constexpr std::uint64_t kPair = 2 * Wav49BlockSize;
constexpr std::uint64_t kFinishRoom = kPair;

bool IsLinear8(VoiceCodecKind kind) {
  return kind == VoiceCodecKind::Linear8Signed || kind == VoiceCodecKind::Linear8Unsigned;
}

}  // namespace

TRecordFile::TRecordFile(const std::string& file, VoiceCodecKind kind, NibbleOrder order,
                         std::uint64_t dataLimit)
    : staged_(file),
      kind_(kind),
      dataLimit_((std::max(dataLimit, kFinishRoom) - kFinishRoom) / kPair * kPair) {
  if (kind != VoiceCodecKind::Gsm) encoder_.emplace();
  if (IsLinear8(kind)) {
    linear8Held_.emplace();
  } else if (kind != VoiceCodecKind::Gsm) {
    decoder_.emplace(kind, order);
  }
  staged_.Append(GsmWavHeader(0, 0));  // its sizes are set once they are known
}

void TRecordFile::Code(std::span<const std::uint8_t> received, std::vector<std::uint8_t>& blocks) {
  if (encoder_) {
    std::vector<std::int16_t> samples;
    decoder_->Decode(received, samples);
    std::vector<std::uint8_t> voiceData;
    encoder_->Encode(samples, voiceData);
    blocks_.Add(voiceData, blocks);
  } else {
    blocks_.Add(received, blocks);
  }
}

void TRecordFile::SettleLinear8(std::vector<std::uint8_t>& blocks) {
  const std::vector<std::uint8_t> held = std::move(*linear8Held_);
  linear8Held_.reset();
  decoder_.emplace(Linear8KindOf(held).value_or(kind_));
  Code(held, blocks);
}

bool TRecordFile::Add(std::span<const std::uint8_t> received) {
  if (full_) return false;
  std::vector<std::uint8_t> blocks;
  if (linear8Held_) {
    linear8Held_->insert(linear8Held_->end(), received.begin(), received.end());
    if (linear8Held_->size() < kLinear8Look) return true;
    SettleLinear8(blocks);
  } else {
    Code(received, blocks);
  }
  return Keep(blocks);
}

bool TRecordFile::Keep(std::vector<std::uint8_t>& blocks) {
  if (dataBytes_ + blocks.size() > dataLimit_) {
    // An even number of whole blocks, as Finish would leave them: the file stays a valid WAV.
    blocks.resize(static_cast<std::size_t>(dataLimit_ - dataBytes_));
    full_ = true;
  }
  Write(blocks);
  return !full_;
}

void TRecordFile::Write(std::vector<std::uint8_t>& blocks) {
  staged_.Append(blocks);
  dataBytes_ += blocks.size();
}

std::string TRecordFile::Publish(TFileExisting how) {
  if (!full_ && linear8Held_) {
    std::vector<std::uint8_t> blocks;
    SettleLinear8(blocks);
    Keep(blocks);
  }
  if (!full_) {
    std::vector<std::uint8_t> blocks;
    if (encoder_) {
      std::vector<std::uint8_t> voiceData;
      encoder_->Finish(voiceData);
      blocks_.Add(voiceData, blocks);
    }
    blocks_.Finish(blocks);
    Write(blocks);
  }
  // A file cut short holds fewer frames than came.
  const std::uint64_t frames =
      std::min<std::uint64_t>(blocks_.SpokenFrames(), dataBytes_ / Wav49BlockSize * 2);
  const std::uint64_t samples =
      std::min<std::uint64_t>(frames * kGsmFrameSamples, std::numeric_limits<std::uint32_t>::max());
  staged_.WriteAt(
      0, GsmWavHeader(static_cast<std::uint32_t>(dataBytes_), static_cast<std::uint32_t>(samples)));
  return staged_.Publish(how);
}

std::string WriteRecordFile(const std::string& file, std::span<const std::uint8_t> received,
                            VoiceCodecKind kind, TFileExisting how, NibbleOrder order) {
  TRecordFile record(file, kind, order);
  record.Add(received);
  return record.Publish(how);
}

}  // namespace zqv
