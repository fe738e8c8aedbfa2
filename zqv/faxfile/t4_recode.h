#pragma once

// T.4 page data coded again for a call that needs another coding, resolution or width: the
// page is decoded, fitted and coded by the library's own coder.

#include <optional>
#include <string>
#include <string_view>

#include "zqv/faxfile/bilevel_page.h"
#include "zqv/faxfile/t4_coder.h"

namespace zqv {

// How T.4 page data is coded, as far as its lines tell.
struct T4PageFormat {
  T4Layout layout;
  int width = 1728;
  bool operator==(const T4PageFormat&) const = default;
};

// Whether the data's first lines decode in the format: it starts with an EOL, holds a few lines
// (or a whole, shorter page) and no more than one line in twenty fails.
bool DecodesAsT4(std::string_view data, const T4PageFormat& format);

// The format the data's first lines decode in: MH before MR, least significant bit first before
// most, 1728 pixels before 2048 and 2432 (the A4, B4 and A3 lines). Nothing when none fits.
std::optional<T4PageFormat> RecogniseT4Page(std::string_view data);

// What a call's pages must be: its coding, resolution and width and the receiver's minimum scan
// line time as bits at the message rate. Bits go least significant first, as on the line.
struct T4Target {
  bool twoDimensional = false;
  bool fine = true;
  int width = 1728;
  int minimumLineBits = 0;
};

// The page at another width: a wider page loses its margins evenly on both sides, a narrower
// one gets white margins, so that what is in the middle stays there.
TBilevelPage FitT4Width(const TBilevelPage& page, int width);

// The page at 98 lines an inch from 196: each pair of rows becomes one holding the black of
// either, so that a line one row thin survives.
TBilevelPage MergeRowPairs(const TBilevelPage& page);

// The page at 196 lines an inch from 98: each row twice.
TBilevelPage DoubleRows(const TBilevelPage& page);

// Codes the page as the target needs: MR with a K factor of 2 at normal and 4 at fine
// resolution, byte aligned EOLs, fill for the scan time, RTC.
std::string EncodeForTarget(const TBilevelPage& page, const T4Target& target);

// One page of data, in `format` at `fine` or normal resolution, coded again as the target needs.
// `used` is set to the bytes the page took (up to its RTC), where the next may begin. Nothing
// when the data holds no line.
std::optional<std::string> RecodeT4Page(std::string_view data, const T4PageFormat& format,
                                        bool fine, const T4Target& target,
                                        std::size_t* used = nullptr);

}  // namespace zqv
