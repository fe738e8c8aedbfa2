#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zqv/protocol/t30/frame.h"

namespace zqv::t30 {

// Error correction carries a page in numbered frames, at most 256 of them to a block (a partial
// page); the receiver names the frames it lacks and the sender repeats only those.
constexpr std::size_t FramesPerBlock = 256;
// The end of a block's data is marked by this many RCP frames.
constexpr std::size_t ReturnFrames = 3;

// One bit per frame of a block: set for a frame the receiver lacks.
using TFrameSet = std::bitset<FramesPerBlock>;

// A page's data cut into frames of one size (the page's last may be shorter) and the frames into
// blocks. A page with no data still has one block of one empty frame.
class TEcmPage {
 public:
  TEcmPage(std::string data, std::size_t frameSize);

  std::size_t Blocks() const;
  std::size_t Frames(std::size_t block) const;
  // The FCD frame of the block's frame number n: the number, then the frame's data.
  TFrame DataFrame(std::size_t block, std::size_t n) const;
  // The frames of the block named in the set, in their order, then the RCP frames; the last RCP
  // closes the transmission.
  std::vector<TFrame> BlockFrames(std::size_t block, const TFrameSet& frames) const;
  // Every frame of the block.
  TFrameSet All(std::size_t block) const;

 private:
  std::string Data_;
  std::size_t FrameSize_;
};

// The facsimile information field of a PPS or EOR: the post-message command that follows the
// block (0 for none: PPS-NULL), the page and block counters (modulo 256) and the block's frames.
struct TPartialPage {
  std::uint8_t Command = 0;
  std::uint8_t Page = 0;
  std::uint8_t Block = 0;
  std::size_t Frames = 1;  // 1 to 256
  bool operator==(const TPartialPage&) const = default;
};
std::vector<std::uint8_t> EncodePartialPage(const TPartialPage& pps);
// Nothing when the field is too short to hold the four octets.
std::optional<TPartialPage> DecodePartialPage(std::span<const std::uint8_t> field);

// The PPR's field: 256 bits, frame 0 in the first bit sent (the lowest of the first octet).
std::vector<std::uint8_t> EncodeFrameSet(const TFrameSet& frames);
// Bits past a short field read as clear.
TFrameSet DecodeFrameSet(std::span<const std::uint8_t> field);

// The frames of one block as they arrive, in any order, each number once.
class TEcmBlock {
 public:
  // Keeps an FCD frame's data; false for a frame that holds no frame number.
  bool Take(const TFrame& fcd);
  // The frames of 0 .. frames-1 not yet taken.
  TFrameSet Missing(std::size_t frames) const;
  // The data of frames 0 .. frames-1 joined (each must be there).
  std::string Data(std::size_t frames) const;
  void Clear();

 private:
  std::array<std::optional<std::string>, FramesPerBlock> Frames_;
};

}  // namespace zqv::t30
