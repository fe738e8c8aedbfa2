#pragma once

#include <string_view>

namespace zqv {

// How T.4 page data is laid out in its bytes.
struct T4Layout {
  bool msbFirst = false;        // the first bit on the line is each byte's high bit
  bool twoDimensional = false;  // MR: a tag bit follows each EOL
};

// The coded lines in T.4 page data: EOLs (eleven or more 0 bits, then a 1) that line data
// follows. The EOLs of the RTC at the end follow one another, so they count no line.
int CountT4Rows(std::string_view data, T4Layout layout);

}  // namespace zqv
