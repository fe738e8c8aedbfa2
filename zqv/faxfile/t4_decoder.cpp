#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "zqv/faxfile/t4_bits.h"
#include "zqv/faxfile/t4_coder.h"

namespace zqv {

using namespace t4;

namespace {

constexpr int kEolZeros = 11;
constexpr int kRtcEols = 6;

void Paint(std::vector<std::uint8_t>& row, int from, int to) {
  for (int x = from; x < to; ++x) row[static_cast<std::size_t>(x) / 8] |= 0x80u >> (x % 8);
}

// Reads zeros up to a 1 and tells whether they were an EOL's.
bool ReadEol(TBitReader& in) {
  int zeros = 0;
  for (;;) {
    const int bit = in.Next();
    if (bit < 0) return false;
    if (bit == 1) return zeros >= kEolZeros;
    ++zeros;
  }
}

// Skips to just after the next EOL; false when none comes.
bool SkipToEol(TBitReader& in) {
  int zeros = 0;
  for (;;) {
    const int bit = in.Next();
    if (bit < 0) return false;
    if (bit == 1 && zeros >= kEolZeros) return true;
    zeros = bit == 0 ? zeros + 1 : 0;
  }
}

bool DecodeLine1D(TBitReader& in, std::vector<std::uint8_t>& row, int width) {
  int x = 0;
  bool black = false;
  while (x < width) {
    const int run = ReadRun(in, black);
    if (run < 0 || x + run > width) return false;
    if (black) Paint(row, x, x + run);
    x += run;
    black = !black;
  }
  return true;
}

// The two-dimensional modes' code: 0 pass, 1 horizontal, 2 + 3 + d vertical with offset d.
int ReadMode(TBitReader& in) {
  std::uint32_t code = 0;
  for (int length = 1; length <= 7; ++length) {
    const int bit = in.Next();
    if (bit < 0) return -1;
    code = (code << 1) | static_cast<std::uint32_t>(bit);
    if (length == kPass.length && code == kPass.bits) return 0;
    if (length == kHorizontal.length && code == kHorizontal.bits) return 1;
    for (int d = 0; d < 7; ++d) {
      if (length == kVertical[d].length && code == kVertical[d].bits) return 2 + d;
    }
  }
  return -1;
}

bool DecodeLine2D(TBitReader& in, std::vector<std::uint8_t>& row, const std::vector<int>& reference,
                  int width) {
  int a0 = -1;
  bool black = false;
  std::size_t ref = 0;
  while (a0 < width) {
    if (ref > 0) --ref;
    while (ref + 2 < reference.size() && (reference[ref] <= a0 || (ref % 2 == 0) == black)) {
      ++ref;
    }
    const int b1 = reference[ref];
    const int b2 = reference[std::min(ref + 1, reference.size() - 1)];
    const int from = std::max(a0, 0);
    const int mode = ReadMode(in);
    if (mode < 0) return false;
    if (mode == 0) {
      if (b2 > width) return false;
      if (black) Paint(row, from, b2);
      a0 = b2;
    } else if (mode == 1) {
      const int first = ReadRun(in, black);
      if (first < 0) return false;
      const int second = ReadRun(in, !black);
      if (second < 0 || from + first + second > width) return false;
      Paint(row, black ? from : from + first, black ? from + first : from + first + second);
      a0 = from + first + second;
    } else {
      const int a1 = b1 + (mode - 5);
      if (a1 < from || a1 > width || (a1 == from && a0 >= 0)) return false;
      if (black) Paint(row, from, a1);
      a0 = a1;
      black = !black;
    }
  }
  return true;
}

}  // namespace

T4Decoded DecodeT4Page(std::string_view data, int width, T4Layout layout) {
  T4Decoded result;
  result.page = TBilevelPage(width, 0);
  TBitReader in(data, layout.msbFirst);
  const std::size_t rowBytes = result.page.RowBytes();
  std::vector<std::uint8_t> rows;
  std::vector<std::uint8_t> previous(rowBytes, 0);
  std::vector<int> reference = ChangingElements(previous.data(), width);
  bool atEol = SkipToEol(in);
  while (atEol) {
    const int tag = layout.twoDimensional ? in.Next() : 1;
    if (tag < 0) break;
    const std::size_t lineStart = in.At();
    // An EOL right after an EOL: the RTC.
    if (ReadEol(in)) {
      result.ended = true;
      // Take the rest of its EOLs, so that what follows is the next page.
      for (int eols = 2; eols < kRtcEols; ++eols) {
        const std::size_t before = in.At();
        if ((layout.twoDimensional && in.Next() < 0) || !ReadEol(in)) {
          in.Seek(before);
          break;
        }
      }
      break;
    }
    in.Seek(lineStart);
    std::vector<std::uint8_t> row(rowBytes, 0);
    const bool decoded =
        tag == 1 ? DecodeLine1D(in, row, width) : DecodeLine2D(in, row, reference, width);
    bool eolNext = decoded && ReadEol(in);
    if (decoded && !eolNext && in.AtEnd()) {
      // The data ends with this line: it is whole, and the page ends without RTC.
    } else if (!decoded || !eolNext) {
      // A spoilt code may have run into the EOL: look for it from the line's start.
      in.Seek(lineStart);
      eolNext = SkipToEol(in);
      // Data that runs out in the middle of a line holds no line.
      if (!eolNext && !decoded) break;
      ++result.badLines;
      row = previous;
    }
    rows.insert(rows.end(), row.begin(), row.end());
    reference = ChangingElements(row.data(), width);
    previous = std::move(row);
    atEol = eolNext;
  }
  const int count = static_cast<int>(rows.size() / std::max<std::size_t>(rowBytes, 1));
  result.page = TBilevelPage(width, count);
  if (count > 0) std::memcpy(result.page.Row(0), rows.data(), rows.size());
  result.used = std::min(data.size(), (in.At() + 7) / 8);
  return result;
}

}  // namespace zqv
