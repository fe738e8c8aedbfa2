#include "zqv/faxfile/t4_rows.h"

#include <algorithm>
#include <limits>

namespace zqv {

namespace {
// No run of coded pixels holds this many 0 bits: only an EOL does.
constexpr int kEolZeros = 11;
}  // namespace

void TT4RowCounter::Add(std::string_view data) {
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    for (int i = 0; i < 8; ++i) {
      const int bit = (byte >> (layout_.msbFirst ? 7 - i : i)) & 1;
      if (tagBitDue_) {
        // The bit after an MR EOL says how the line is coded; it is no line data.
        tagBitDue_ = false;
        continue;
      }
      if (bit == 0) {
        zeros_ = std::min(zeros_ + 1, kEolZeros);
        continue;
      }
      if (zeros_ >= kEolZeros) {
        afterEol_ = true;
        tagBitDue_ = layout_.twoDimensional;
      } else if (afterEol_) {
        ++rows_;
        afterEol_ = false;
      }
      zeros_ = 0;
    }
  }
}

int CountT4Rows(std::string_view data, T4Layout layout) {
  TT4RowCounter counter(layout);
  counter.Add(data);
  return static_cast<int>(std::min<std::uint64_t>(counter.Rows(), std::numeric_limits<int>::max()));
}

}  // namespace zqv
