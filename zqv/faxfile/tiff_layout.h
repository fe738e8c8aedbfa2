#pragma once

// The pieces of a TIFF Class F file that MakeFaxTiff and TFaxTiffWriter both lay out.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zqv/faxfile/fax_tiff.h"

namespace zqv::tiff {

// Where a page's strip sits, its size and its coded lines.
struct TStrip {
  std::uint32_t at;
  std::uint32_t size;
  std::uint32_t rows;
};

// Where the value of the PageNumber entry sits in a page's directory.
inline constexpr std::size_t kPageNumberAt = 2 + 15 * 12 + 8;
// The most a page's values and directory take after its strip.
inline constexpr std::uint64_t kTrailerSize = 256;

std::vector<std::uint8_t> Little32(std::uint32_t v);
// The PageNumber value: the page's number among the total (0: not known yet).
std::uint32_t PageNumber(std::uint32_t number, std::uint32_t total);
// The header: byte order, the magic number, and room for the first directory's offset.
std::vector<std::uint8_t> FileHeader();
// What follows a page's strip, which ends at `end`: the filling to a word, the values that do
// not fit their entries and the directory, whose offset goes to `directory`.
std::vector<std::uint8_t> PageTrailer(const FaxTiffPage& page, const TStrip& strip,
                                      std::uint64_t end, std::uint32_t number, std::uint32_t total,
                                      std::uint64_t& directory);

}  // namespace zqv::tiff
