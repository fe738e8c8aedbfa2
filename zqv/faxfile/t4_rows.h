#pragma once

#include <cstdint>
#include <string_view>

namespace zqv {

// How T.4 page data is laid out in its bytes.
struct T4Layout {
  bool msbFirst = false;        // the first bit on the line is each byte's high bit
  bool twoDimensional = false;  // MR: a tag bit follows each EOL
  bool operator==(const T4Layout&) const = default;
};

// Counts the coded lines of T.4 page data as it comes, in pieces of any size: EOLs (eleven or
// more 0 bits, then a 1) that line data follows. The EOLs of the RTC at the end follow one
// another, so they count no line.
class TT4RowCounter {
 public:
  explicit TT4RowCounter(T4Layout layout) : layout_(layout) {}
  void Add(std::string_view data);
  std::uint64_t Rows() const { return rows_; }

 private:
  T4Layout layout_;
  std::uint64_t rows_ = 0;
  int zeros_ = 0;
  bool afterEol_ = false;
  bool tagBitDue_ = false;
};

// The coded lines in T.4 page data as a whole (TT4RowCounter).
int CountT4Rows(std::string_view data, T4Layout layout);

}  // namespace zqv
