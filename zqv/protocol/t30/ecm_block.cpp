#include "zqv/protocol/t30/ecm_block.h"

#include <algorithm>
#include <utility>

namespace zqv::t30 {

TEcmPage::TEcmPage(std::string data, std::size_t frameSize)
    : Data_(std::move(data)), FrameSize_(std::max<std::size_t>(frameSize, 1)) {}

std::size_t TEcmPage::Blocks() const {
  const std::size_t frames = std::max<std::size_t>((Data_.size() + FrameSize_ - 1) / FrameSize_, 1);
  return (frames + FramesPerBlock - 1) / FramesPerBlock;
}

std::size_t TEcmPage::Frames(std::size_t block) const {
  const std::size_t frames = std::max<std::size_t>((Data_.size() + FrameSize_ - 1) / FrameSize_, 1);
  const std::size_t first = block * FramesPerBlock;
  return first >= frames ? 0 : std::min(FramesPerBlock, frames - first);
}

TFrame TEcmPage::DataFrame(std::size_t block, std::size_t n) const {
  const std::size_t at = std::min((block * FramesPerBlock + n) * FrameSize_, Data_.size());
  const std::size_t size = std::min(FrameSize_, Data_.size() - at);
  TFrame frame{fcf::FCD, std::vector<std::uint8_t>(1 + size), false};
  frame.Info[0] = static_cast<std::uint8_t>(n);
  for (std::size_t i = 0; i < size; ++i)
    frame.Info[1 + i] = static_cast<std::uint8_t>(Data_[at + i]);
  return frame;
}

std::vector<TFrame> TEcmPage::BlockFrames(std::size_t block, const TFrameSet& frames) const {
  std::vector<TFrame> out;
  const std::size_t count = Frames(block);
  for (std::size_t n = 0; n < count; ++n)
    if (frames[n]) out.push_back(DataFrame(block, n));
  for (std::size_t i = 0; i < ReturnFrames; ++i)
    out.push_back(TFrame{fcf::RCP, {}, i + 1 == ReturnFrames});
  return out;
}

TFrameSet TEcmPage::All(std::size_t block) const {
  TFrameSet all;
  for (std::size_t n = 0; n < Frames(block); ++n) all.set(n);
  return all;
}

std::vector<std::uint8_t> EncodePartialPage(const TPartialPage& pps) {
  return {pps.Command, pps.Page, pps.Block,
          static_cast<std::uint8_t>(std::clamp<std::size_t>(pps.Frames, 1, FramesPerBlock) - 1)};
}

std::optional<TPartialPage> DecodePartialPage(std::span<const std::uint8_t> field) {
  if (field.size() < 4) return std::nullopt;
  return TPartialPage{field[0], field[1], field[2], static_cast<std::size_t>(field[3]) + 1};
}

std::vector<std::uint8_t> EncodeFrameSet(const TFrameSet& frames) {
  std::vector<std::uint8_t> field(FramesPerBlock / 8, 0);
  for (std::size_t n = 0; n < FramesPerBlock; ++n)
    if (frames[n]) field[n / 8] = static_cast<std::uint8_t>(field[n / 8] | (1u << (n % 8)));
  return field;
}

TFrameSet DecodeFrameSet(std::span<const std::uint8_t> field) {
  TFrameSet frames;
  for (std::size_t n = 0; n < FramesPerBlock && n / 8 < field.size(); ++n)
    frames[n] = ((field[n / 8] >> (n % 8)) & 1) != 0;
  return frames;
}

bool TEcmBlock::Take(const TFrame& fcd) {
  if (fcd.Info.empty()) return false;
  Frames_[fcd.Info[0]] = std::string(fcd.Info.begin() + 1, fcd.Info.end());
  return true;
}

TFrameSet TEcmBlock::Missing(std::size_t frames) const {
  TFrameSet missing;
  for (std::size_t n = 0; n < std::min(frames, FramesPerBlock); ++n) missing[n] = !Frames_[n];
  return missing;
}

std::string TEcmBlock::Data(std::size_t frames) const {
  std::string data;
  for (std::size_t n = 0; n < std::min(frames, FramesPerBlock); ++n)
    if (Frames_[n]) data += *Frames_[n];
  return data;
}

void TEcmBlock::Clear() {
  Frames_ = {};
}

}  // namespace zqv::t30
