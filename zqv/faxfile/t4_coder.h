#pragma once

// T.4 page data, coded and decoded: one-dimensional (MH) or two-dimensional (MR) coding, each
// line after an EOL (an MR EOL followed by a tag bit: 1 for a one-dimensional line), the page
// ended by RTC (six EOLs).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zqv/faxfile/bilevel_page.h"
#include "zqv/faxfile/t4_rows.h"

namespace zqv {

struct T4EncodeOptions {
  T4Layout layout;
  // MR: every kFactor-th line is coded one-dimensionally, so that a line lost on the way
  // spoils no more than that many (2 at 98 lines an inch, 4 at 196).
  int kFactor = 4;
  // Fill bits before each EOL, so that it ends on a byte boundary.
  bool byteAlignedEol = true;
  // The fewest bits a coded line takes, its EOL included: fill bits make up the rest, so that
  // no line goes out in less than the receiver's minimum scan time (MinimumLineBits).
  int minimumLineBits = 0;
};

// The bits a line takes at `bitRate` bit/s for `scanMs` milliseconds (rounded up).
int MinimumLineBits(int bitRate, int scanMs);

// Codes every line of the page, then RTC. std::invalid_argument for a page without lines or
// with a width of 0.
std::string EncodeT4Page(const TBilevelPage& page, const T4EncodeOptions& options);

// A page decoded from T.4 data.
struct T4Decoded {
  TBilevelPage page;
  int badLines = 0;      // lines that did not decode: each is a copy of the line above
  bool ended = false;    // RTC came (else the data ran out)
  std::size_t used = 0;  // bytes up to the end of the RTC, where another page may begin
};

// Decodes the first page in `data`, whose lines are `width` pixels. A line that does not decode
// is replaced by the one above and decoding goes on at the next EOL. Data before the first EOL
// is skipped. The page holds no line when no EOL and line came.
T4Decoded DecodeT4Page(std::string_view data, int width, T4Layout layout);

}  // namespace zqv
