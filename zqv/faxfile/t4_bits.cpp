#include "zqv/faxfile/t4_bits.h"

#include <array>
#include <span>

namespace zqv::t4 {

void TBitWriter::Put(std::uint32_t bits, int length) {
  for (int i = length - 1; i >= 0; --i) {
    if ((bits >> i) & 1) {
      const int at = static_cast<int>(bits_ % 8);
      byte_ |= static_cast<std::uint8_t>(msbFirst_ ? 0x80u >> at : 1u << at);
    }
    if (++bits_ % 8 == 0) {
      out_.push_back(static_cast<char>(byte_));
      byte_ = 0;
    }
  }
}

void TBitWriter::Zeros(std::size_t count) {
  for (; count > 0 && bits_ % 8 != 0; --count) Put(0, 1);
  out_.append(count / 8, '\0');
  bits_ += count / 8 * 8;
  Put(0, static_cast<int>(count % 8));
}

std::string TBitWriter::Take() {
  if (bits_ % 8 != 0) Zeros(8 - bits_ % 8);
  bits_ = 0;
  return std::move(out_);
}

void PutRun(TBitWriter& out, int length, bool black) {
  const std::span<const TT4Code> makeUp(black ? kBlackMakeUp : kWhiteMakeUp);
  const std::span<const TT4Code> terminating(black ? kBlackTerminating : kWhiteTerminating);
  constexpr int kWidest = 2560;
  // A longer run takes make-up codes of the widest run until what is left is shorter.
  while (length > kWidest) {
    out.Put(kSharedMakeUp[std::size(kSharedMakeUp) - 1]);
    length -= kWidest;
  }
  if (length >= 1792) {
    out.Put(kSharedMakeUp[(length - 1792) / 64]);
    length %= 64;
  } else if (length >= 64) {
    out.Put(makeUp[length / 64 - 1]);
    length %= 64;
  }
  out.Put(terminating[static_cast<std::size_t>(length)]);
}

namespace {

// Code lookup by length and value: the run it stands for, +64 marks a make-up code, -1 none.
struct TRunTable {
  static constexpr int kLongest = 13;
  std::array<std::vector<std::int16_t>, kLongest + 1> byLength;

  explicit TRunTable(bool black) {
    for (int n = 0; n <= kLongest; ++n) byLength[n].assign(std::size_t{1} << n, -1);
    const auto add = [&](std::span<const TT4Code> codes, int first, int step, int mark) {
      for (std::size_t i = 0; i < codes.size(); ++i) {
        byLength[codes[i].length][codes[i].bits] =
            static_cast<std::int16_t>(first + static_cast<int>(i) * step + mark);
      }
    };
    // Make-up runs are stored as run + 10000 to tell them from terminating ones.
    add(black ? kBlackTerminating : kWhiteTerminating, 0, 1, 0);
    add(black ? kBlackMakeUp : kWhiteMakeUp, 64, 64, 10000);
    add(kSharedMakeUp, 1792, 64, 10000);
  }
};

const TRunTable& Table(bool black) {
  static const TRunTable white(false);
  static const TRunTable blackTable(true);
  return black ? blackTable : white;
}

}  // namespace

int ReadRun(TBitReader& in, bool black) {
  const TRunTable& table = Table(black);
  int run = 0;
  for (;;) {
    std::uint32_t code = 0;
    int value = -1;
    for (int length = 1; length <= TRunTable::kLongest && value < 0; ++length) {
      const int bit = in.Next();
      if (bit < 0) return -1;
      code = (code << 1) | static_cast<std::uint32_t>(bit);
      value = table.byLength[length][code];
    }
    if (value < 0) return -1;
    if (value < 10000) return run + value;
    run += value - 10000;
  }
}

std::vector<int> ChangingElements(const std::uint8_t* row, int width) {
  std::vector<int> changes;
  bool black = false;
  for (int x = 0; x < width; ++x) {
    const bool pixel = (row[x / 8] & (0x80u >> (x % 8))) != 0;
    if (pixel != black) {
      changes.push_back(x);
      black = pixel;
    }
  }
  changes.push_back(width);
  changes.push_back(width);
  return changes;
}

}  // namespace zqv::t4
