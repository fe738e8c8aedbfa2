#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "page_bitmap.h"

namespace zqv::faxpage {

// How the page data is laid out: one-dimensional T.4 (Modified Huffman), each line begun by
// an EOL that ends on a byte boundary, the page ended by RTC (six EOLs).
struct TMhFormat {
  // Order of the coded bits in each byte. False: the first bit on the line is the least
  // significant one (TIFF fill order 2), as a class 2.0 modem takes the data in its default
  // direct bit order. True: the most significant one (TIFF fill order 1).
  bool MsbFirst = false;
};

// Codes a page with libtiff's Group 3 encoder and returns the raw page data. Throws
// std::runtime_error on any complaint of libtiff.
std::vector<std::uint8_t> EncodeMh(const TPageBitmap& page, TMhFormat format);

// The number of coded lines in raw page data: EOLs that some line data follows.
int CountMhLines(std::span<const std::uint8_t> data, TMhFormat format);

// Decodes raw page data of the given width with libtiff's Group 3 decoder. Throws
// std::runtime_error on any complaint of libtiff, such as a line of the wrong length.
TPageBitmap DecodeMh(std::span<const std::uint8_t> data, int width, TMhFormat format);

}  // namespace zqv::faxpage
