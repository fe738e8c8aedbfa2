#include "zqv/faxfile/t4_rows.h"

namespace zqv {

namespace {
// No run of coded pixels holds this many 0 bits: only an EOL does.
constexpr int kEolZeros = 11;
}  // namespace

int CountT4Rows(std::string_view data, T4Layout layout) {
  int rows = 0;
  int zeros = 0;
  bool afterEol = false;
  bool tagBitDue = false;
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    for (int i = 0; i < 8; ++i) {
      const int bit = (byte >> (layout.msbFirst ? 7 - i : i)) & 1;
      if (tagBitDue) {
        // The bit after an MR EOL says how the line is coded; it is no line data.
        tagBitDue = false;
        continue;
      }
      if (bit == 0) {
        ++zeros;
        continue;
      }
      if (zeros >= kEolZeros) {
        afterEol = true;
        tagBitDue = layout.twoDimensional;
      } else if (afterEol) {
        ++rows;
        afterEol = false;
      }
      zeros = 0;
    }
  }
  return rows;
}

}  // namespace zqv
