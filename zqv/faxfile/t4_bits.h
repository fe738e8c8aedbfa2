#pragma once

// Bits of T.4 page data in the order they go on the line, for the coder and decoder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zqv/faxfile/bilevel_page.h"
#include "zqv/faxfile/t4_codes.h"

namespace zqv::t4 {

class TBitWriter {
 public:
  explicit TBitWriter(bool msbFirst) : msbFirst_(msbFirst) {}
  void Put(TT4Code code) { Put(code.bits, code.length); }
  void Put(std::uint32_t bits, int length);
  void Zeros(std::size_t count);
  std::size_t Bits() const { return bits_; }
  std::string Take();

 private:
  bool msbFirst_;
  std::string out_;
  std::uint8_t byte_ = 0;
  std::size_t bits_ = 0;
};

class TBitReader {
 public:
  TBitReader(std::string_view data, bool msbFirst) : data_(data), msbFirst_(msbFirst) {}
  bool AtEnd() const { return at_ >= data_.size() * 8; }
  // The next bit, or -1 past the end.
  int Next() {
    if (AtEnd()) return -1;
    const auto byte = static_cast<unsigned char>(data_[at_ / 8]);
    const int shift = msbFirst_ ? 7 - static_cast<int>(at_ % 8) : static_cast<int>(at_ % 8);
    ++at_;
    return (byte >> shift) & 1;
  }
  std::size_t At() const { return at_; }
  void Seek(std::size_t bit) { at_ = bit; }

 private:
  std::string_view data_;
  bool msbFirst_;
  std::size_t at_ = 0;
};

// Writes a run of `length` pixels of one colour: make-up codes, then a terminating code.
void PutRun(TBitWriter& out, int length, bool black);

// Reads a run of one colour, make-up codes and its terminating code; -1 when the bits are no
// run of that colour.
int ReadRun(TBitReader& in, bool black);

// Where the colour changes along a row, left to right (the pixel before the first is white),
// closed by two entries of `width`, so that b1 and b2 can always be found.
std::vector<int> ChangingElements(const std::uint8_t* row, int width);

}  // namespace zqv::t4
