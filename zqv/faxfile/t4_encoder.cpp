#include <algorithm>
#include <stdexcept>
#include <vector>

#include "zqv/faxfile/t4_bits.h"
#include "zqv/faxfile/t4_coder.h"

namespace zqv {

using namespace t4;

namespace {

constexpr int kRtcEols = 6;

void PutLine1D(TBitWriter& out, const std::vector<int>& changes, int width) {
  int a0 = 0;
  bool black = false;
  for (const int change : changes) {
    PutRun(out, change - a0, black);
    if (change >= width) break;
    a0 = change;
    black = !black;
  }
}

void PutLine2D(TBitWriter& out, const std::vector<int>& coding, const std::vector<int>& reference,
               int width) {
  int a0 = -1;
  bool black = false;
  std::size_t next = 0;  // the first changing element of the coding line right of a0
  std::size_t ref = 0;
  while (a0 < width) {
    while (next < coding.size() && coding[next] <= a0) ++next;
    const int a1 = coding[next];
    const int a2 = coding[std::min(next + 1, coding.size() - 1)];
    // b1: the first change on the reference line right of a0 to the colour a0 is not: its
    // elements alternate, turning black at even places.
    if (ref > 0) --ref;  // the change skipped for its colour may be b1 now
    while (ref + 2 < reference.size() && (reference[ref] <= a0 || (ref % 2 == 0) == black)) {
      ++ref;
    }
    const int b1 = reference[ref];
    const int b2 = reference[std::min(ref + 1, reference.size() - 1)];
    if (b2 < a1) {
      out.Put(kPass);
      a0 = b2;
    } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
      out.Put(kVertical[a1 - b1 + 3]);
      a0 = a1;
      black = !black;
    } else {
      out.Put(kHorizontal);
      PutRun(out, a1 - std::max(a0, 0), black);
      PutRun(out, a2 - a1, !black);
      a0 = a2;
    }
  }
}

// Ends a line (or, with no line before, starts the page): fill bits, the EOL and, in MR, the
// tag bit of the line after it. `lineBits` is what the line before took.
void PutEol(TBitWriter& out, const T4EncodeOptions& options, std::size_t lineBits,
            bool oneDimensionalNext) {
  const std::size_t eolBits = options.layout.twoDimensional ? 13 : 12;
  std::size_t fill = 0;
  const auto least = static_cast<std::size_t>(std::max(options.minimumLineBits, 0));
  if (lineBits > 0 && lineBits + eolBits < least) fill = least - lineBits - eolBits;
  if (options.byteAlignedEol) fill += (8 - (out.Bits() + fill + 12) % 8) % 8;
  out.Zeros(fill);
  out.Put(kEol);
  if (options.layout.twoDimensional) out.Put(oneDimensionalNext ? 1 : 0, 1);
}

}  // namespace

int MinimumLineBits(int bitRate, int scanMs) {
  const long long bits = static_cast<long long>(bitRate) * scanMs;
  return static_cast<int>((bits + 999) / 1000);
}

std::string EncodeT4Page(const TBilevelPage& page, const T4EncodeOptions& options) {
  if (page.Rows() <= 0 || page.Width() <= 0) {
    throw std::invalid_argument("a T.4 page needs at least one line of at least one pixel");
  }
  const int k = std::max(options.kFactor, 1);
  const auto oneDimensional = [&](int y) { return !options.layout.twoDimensional || y % k == 0; };
  TBitWriter out(options.layout.msbFirst);
  PutEol(out, options, 0, true);
  std::vector<int> reference;
  for (int y = 0; y < page.Rows(); ++y) {
    const std::size_t lineStart = out.Bits();
    std::vector<int> coding = ChangingElements(page.Row(y), page.Width());
    if (oneDimensional(y)) {
      PutLine1D(out, coding, page.Width());
    } else {
      PutLine2D(out, coding, reference, page.Width());
    }
    reference = std::move(coding);
    // After the last line, this EOL is the first of the RTC.
    PutEol(out, options, out.Bits() - lineStart, y + 1 == page.Rows() || oneDimensional(y + 1));
  }
  for (int i = 1; i < kRtcEols; ++i) {
    out.Put(kEol);
    if (options.layout.twoDimensional) out.Put(1, 1);
  }
  return out.Take();
}

}  // namespace zqv
