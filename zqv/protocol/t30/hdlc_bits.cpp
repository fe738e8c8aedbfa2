#include "zqv/protocol/t30/hdlc_bits.h"

#include <algorithm>
#include <utility>

namespace zqv::t30 {
namespace {

constexpr std::uint8_t Flag = 0x7E;
// The shortest frame: address, control, FCF and the two octets of the check.
constexpr std::size_t ShortestFrame = 5;

class TBitWriter {
 public:
  void Put(bool one) {
    if (one) Octet_ = static_cast<std::uint8_t>(Octet_ | (1u << Bits_));
    if (++Bits_ == 8) {
      Out_.push_back(static_cast<char>(Octet_));
      Octet_ = 0;
      Bits_ = 0;
    }
  }
  void PutFlag() {
    for (int i = 0; i < 8; ++i) Put(((Flag >> i) & 1) != 0);
  }
  // An octet of a frame: after five ones in a row a zero goes in.
  void PutStuffed(std::uint8_t octet) {
    for (int i = 0; i < 8; ++i) {
      const bool one = ((octet >> i) & 1) != 0;
      Put(one);
      Ones_ = one ? Ones_ + 1 : 0;
      if (Ones_ == 5) {
        Put(false);
        Ones_ = 0;
      }
    }
  }
  void EndFrame() { Ones_ = 0; }
  bool Aligned() const { return Bits_ == 0; }
  std::string Take() { return std::exchange(Out_, {}); }

 private:
  std::string Out_;
  std::uint8_t Octet_ = 0;
  int Bits_ = 0;
  int Ones_ = 0;
};

}  // namespace

std::string HdlcBits(const std::vector<TFrame>& frames, std::size_t flags) {
  TBitWriter writer;
  for (std::size_t i = 0; i < std::max<std::size_t>(flags, 1); ++i) writer.PutFlag();
  for (const TFrame& frame : frames) {
    std::vector<std::uint8_t> octets = EncodeFrame(frame);
    const std::uint16_t check = FrameCheck(octets);
    octets.push_back(static_cast<std::uint8_t>(check & 0xFF));
    octets.push_back(static_cast<std::uint8_t>(check >> 8));
    for (const std::uint8_t octet : octets) writer.PutStuffed(octet);
    writer.EndFrame();
    writer.PutFlag();
  }
  // Closing flags, and flag bits on to the end of an octet.
  for (std::size_t i = 1; i < flags; ++i) writer.PutFlag();
  for (int bit = 0; !writer.Aligned(); bit = (bit + 1) % 8) writer.Put(((Flag >> bit) & 1) != 0);
  return writer.Take();
}

void THdlcReader::Feed(std::string_view bits) {
  for (const char c : bits) {
    const auto octet = static_cast<std::uint8_t>(c);
    for (int i = 0; i < 8; ++i) Bit(((octet >> i) & 1) != 0);
  }
}

std::vector<THdlcFrame> THdlcReader::Take() {
  return std::exchange(Done_, {});
}

void THdlcReader::Bit(bool one) {
  if (one) {
    if (++Ones_ > 6) {
      // Seven ones: an abort, or an idle line. What was gathered is no frame.
      Synced_ = false;
      Octets_.clear();
      Bits_ = 0;
      Octet_ = 0;
    }
    if (Ones_ <= 5 && Synced_) {
      Octet_ = static_cast<std::uint8_t>(Octet_ | (1u << Bits_));
      if (++Bits_ == 8) {
        Octets_.push_back(Octet_);
        Octet_ = 0;
        Bits_ = 0;
      }
    }
    return;
  }
  const std::uint32_t ones = std::exchange(Ones_, 0);
  if (ones == 5) return;  // a zero put in by the sender
  if (ones == 6) {
    // A flag: its first six bits (a zero and five ones) are in the gathered bits already.
    if (Synced_) EndFrame();
    Synced_ = true;
    Octets_.clear();
    Octet_ = 0;
    Bits_ = 0;
    return;
  }
  if (!Synced_) return;
  if (++Bits_ == 8) {
    Octets_.push_back(Octet_);
    Octet_ = 0;
    Bits_ = 0;
  }
}

void THdlcReader::EndFrame() {
  // The flag's leading zero and five ones went in as data bits: take them off again.
  std::size_t bits = Octets_.size() * 8 + Bits_;
  if (bits < 6) return;
  bits -= 6;
  if (bits % 8 != 0) return;  // flags back to back, or bits of no whole octet
  const std::size_t size = bits / 8;
  if (size < ShortestFrame) return;
  Octets_.resize(size);
  const auto check = WithoutFrameCheck(Octets_);
  THdlcFrame frame;
  frame.Good = check.size() + 2 == Octets_.size();
  frame.Octets.assign(Octets_.begin(), Octets_.begin() + static_cast<std::ptrdiff_t>(size - 2));
  Done_.push_back(std::move(frame));
}

}  // namespace zqv::t30
