#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "page_bitmap.h"

namespace zqv::faxpage {

// Whether the bytes begin as a TIFF file does.
bool IsTiff(const std::vector<std::uint8_t>& bytes);

// Every page of a bilevel TIFF file (a received fax), decoded by libtiff, black as 1. Throws
// std::runtime_error on any complaint of libtiff.
std::vector<TPageBitmap> DecodeTiffPages(std::vector<std::uint8_t> bytes);

// "out.png" for page 2 of several: "out-2.png".
std::string PageFileName(const std::string& name, std::size_t page);

}  // namespace zqv::faxpage
