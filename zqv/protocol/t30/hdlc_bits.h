#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zqv/protocol/t30/frame.h"

namespace zqv::t30 {

// HDLC framing done on the host, for a modem that frames only at the low rate: the frames of a
// page in error correction go out through +FTM and come in through +FRM as plain data. Bits go
// first-lowest in each octet, as the modem sends and delivers them.

// The frames with their frame checks between flags, a zero put after every five ones in a row:
// `flags` flags first and last, a flag between frames, and flag bits on to a whole octet.
std::string HdlcBits(const std::vector<TFrame>& frames, std::size_t flags);

// A frame found in the bits: its octets without the frame check, and whether the check held.
struct THdlcFrame {
  std::vector<std::uint8_t> Octets;
  bool Good = false;
};

// Finds the frames in bits that come in pieces.
class THdlcReader {
 public:
  void Feed(std::string_view bits);
  // The frames completed so far, in order; each is handed out once.
  std::vector<THdlcFrame> Take();

 private:
  void Bit(bool one);
  void EndFrame();

  std::vector<THdlcFrame> Done_;
  std::vector<std::uint8_t> Octets_;
  std::uint32_t Ones_ = 0;
  std::uint8_t Octet_ = 0;
  std::uint32_t Bits_ = 0;  // bits in Octet_
  bool Synced_ = false;     // a flag has been seen since the last abort
};

}  // namespace zqv::t30
