#include "zqv/protocol/t30/page_data.h"

#include <cstdint>
#include <utility>

namespace zqv::t30 {
namespace {

constexpr std::size_t EolZeros = 11;
constexpr int RtcEols = 6;

class TBitReader {
 public:
  explicit TBitReader(std::string_view data) : Data_(data) {}
  bool AtEnd() const { return Bit_ >= Data_.size() * 8; }
  bool Next() {
    const bool bit = (static_cast<std::uint8_t>(Data_[Bit_ / 8]) >> (Bit_ % 8)) & 1;
    ++Bit_;
    return bit;
  }
  std::size_t Position() const { return Bit_; }

 private:
  std::string_view Data_;
  std::size_t Bit_ = 0;
};

class TBitWriter {
 public:
  void Put(bool bit) {
    if (Count_ % 8 == 0) Out_.push_back(0);
    if (bit) Out_.back() = static_cast<char>(Out_.back() | (1 << (Count_ % 8)));
    ++Count_;
  }
  std::string Take() { return std::move(Out_); }

 private:
  std::string Out_;
  std::size_t Count_ = 0;
};

}  // namespace

// Between two EOLs of an RTC lies nothing, or the one tag bit of MR: a coded line is longer.
constexpr std::size_t MostBitsBetweenRtcEols = 1;

std::vector<std::string> SplitPages(std::string_view data, bool twoDimensional) {
  std::vector<std::string> pages;
  TBitReader reader(data);
  std::size_t pageStart = 0;  // octet where the page in progress starts
  std::size_t zeros = 0;
  std::size_t bitsSinceEol = 0;
  int eolsInRow = 0;
  bool eolSeen = false;
  bool lineSeen = false;  // the page holds a coded line
  while (!reader.AtEnd()) {
    const bool bit = reader.Next();
    ++bitsSinceEol;
    if (!bit) {
      ++zeros;
      continue;
    }
    if (zeros >= EolZeros) {
      const std::size_t between = bitsSinceEol - zeros - 1;
      if (eolSeen && between > MostBitsBetweenRtcEols) {
        lineSeen = true;
        eolsInRow = 1;
      } else {
        ++eolsInRow;
      }
      eolSeen = true;
      bitsSinceEol = 0;
      if (eolsInRow == RtcEols) {
        if (twoDimensional && !reader.AtEnd()) reader.Next();  // the last EOL's tag bit
        const std::size_t end = (reader.Position() + 7) / 8;
        if (lineSeen) {
          // The bits after the RTC in its last octet are no part of the page (a modem may
          // pass on the 1s of the line going idle there).
          std::string page(data.substr(pageStart, end - pageStart));
          if (const std::size_t used = reader.Position() % 8; used != 0)
            page.back() = static_cast<char>(page.back() & ((1 << used) - 1));
          pages.push_back(std::move(page));
        }
        pageStart = end;
        // The next page starts on an octet boundary: skip what is left of this one.
        while (!reader.AtEnd() && reader.Position() % 8 != 0) reader.Next();
        lineSeen = false;
        eolSeen = false;
        eolsInRow = 0;
      }
    }
    zeros = 0;
  }
  if (pageStart < data.size() && (lineSeen || (eolSeen && bitsSinceEol > zeros + 1)))
    pages.emplace_back(data.substr(pageStart));
  return pages;
}

std::string FillScanLines(std::string_view page, std::size_t minBits) {
  TBitReader reader(page);
  TBitWriter writer;
  std::size_t lineBits = 0;  // bits since the last EOL ended
  std::size_t zeros = 0;
  bool eolSeen = false;
  while (!reader.AtEnd()) {
    const bool bit = reader.Next();
    ++lineBits;
    if (bit && zeros >= EolZeros) {
      // The 1 that ends an EOL: fill first where the line before it was too short.
      const std::size_t between = lineBits - zeros - 1;
      if (eolSeen && between > MostBitsBetweenRtcEols)
        for (std::size_t k = lineBits; k < minBits; ++k) writer.Put(false);
      eolSeen = true;
      lineBits = 0;
    }
    writer.Put(bit);
    zeros = bit ? 0 : zeros + 1;
  }
  return writer.Take();
}

std::string WithRtc(std::string_view page, bool twoDimensional) {
  // An RTC ends the page when the last six EOLs follow one another.
  TBitReader reader(page);
  std::size_t zeros = 0, bitsSinceEol = 0;
  int eolsInRow = 0;
  while (!reader.AtEnd()) {
    const bool bit = reader.Next();
    ++bitsSinceEol;
    if (!bit) {
      ++zeros;
      continue;
    }
    if (zeros >= EolZeros) {
      eolsInRow = bitsSinceEol - zeros - 1 > MostBitsBetweenRtcEols ? 1 : eolsInRow + 1;
      bitsSinceEol = 0;
    }
    zeros = 0;
  }
  const bool tail = bitsSinceEol > zeros + (twoDimensional ? 1 : 0);
  if (eolsInRow >= RtcEols && !tail) return std::string(page);
  TBitWriter writer;
  TBitReader copy(page);
  // The page's own bits, then the RTC right after its last bit.
  std::size_t lastOne = 0;
  for (std::size_t i = 0; !copy.AtEnd(); ++i)
    if (copy.Next()) lastOne = i + 1;
  TBitReader again(page);
  for (std::size_t i = 0; i < lastOne; ++i) writer.Put(again.Next());
  for (int e = 0; e < RtcEols; ++e) {
    for (std::size_t z = 0; z < EolZeros; ++z) writer.Put(false);
    writer.Put(true);
    if (twoDimensional) writer.Put(true);
  }
  return writer.Take();
}

std::size_t ScanLineBits(std::int32_t bitRate, std::int32_t scanTimeMs) {
  if (bitRate <= 0 || scanTimeMs <= 0) return 0;
  return (static_cast<std::size_t>(bitRate) * static_cast<std::size_t>(scanTimeMs) + 999) / 1000;
}

}  // namespace zqv::t30
