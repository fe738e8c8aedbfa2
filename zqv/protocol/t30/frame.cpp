#include "zqv/protocol/t30/frame.h"

#include <algorithm>

namespace zqv::t30 {
namespace {

// The remainder a frame check over a frame and its own check leaves.
constexpr std::uint16_t GoodResidue = 0xF0B8;

std::uint16_t Accumulate(std::uint16_t crc, std::span<const std::uint8_t> octets) {
  for (const std::uint8_t octet : octets) {
    crc ^= octet;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : (crc >> 1);
  }
  return crc;
}

}  // namespace

std::uint8_t TFrame::Kind() const {
  const auto withoutX = static_cast<std::uint8_t>(Fcf & ~fcf::XBit);
  if (withoutX == fcf::DIS || withoutX == fcf::CSI || withoutX == fcf::NSF) return Fcf;
  return withoutX;
}

std::vector<std::uint8_t> EncodeFrame(const TFrame& frame) {
  std::vector<std::uint8_t> octets(3 + frame.Info.size());
  octets[0] = AddressOctet;
  octets[1] = static_cast<std::uint8_t>(ControlOctet | (frame.Final ? FinalBit : 0));
  octets[2] = frame.Fcf;
  std::copy(frame.Info.begin(), frame.Info.end(), octets.begin() + 3);
  return octets;
}

std::uint16_t FrameCheck(std::span<const std::uint8_t> octets) {
  return static_cast<std::uint16_t>(~Accumulate(0xFFFF, octets));
}

std::span<const std::uint8_t> WithoutFrameCheck(std::span<const std::uint8_t> octets) {
  if (octets.size() >= 5 && Accumulate(0xFFFF, octets) == GoodResidue)
    return octets.first(octets.size() - 2);
  return octets;
}

std::optional<TFrame> ParseFrame(std::span<const std::uint8_t> octets) {
  octets = WithoutFrameCheck(octets);
  if (octets.size() < 3 || octets[0] != AddressOctet ||
      (octets[1] & static_cast<std::uint8_t>(~FinalBit)) != ControlOctet)
    return std::nullopt;
  TFrame frame;
  frame.Final = (octets[1] & FinalBit) != 0;
  frame.Fcf = octets[2];
  frame.Info.assign(octets.begin() + 3, octets.end());
  return frame;
}

}  // namespace zqv::t30
