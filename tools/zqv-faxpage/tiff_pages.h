#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "page_bitmap.h"

namespace zqv::faxpage {

// Whether the bytes begin as a TIFF file does.
bool IsTiff(const std::vector<std::uint8_t>& bytes);

// Takes a decoded page and its number, from 1.
using TTakePage = std::function<void(const TPageBitmap& page, std::size_t number)>;

// Decodes the pages of a bilevel TIFF file (a received fax) in order, black as 1, handing each
// to `take` as soon as it is decoded (the document library's ForEachBilevelPage): one page is
// held at a time, however many the file holds. Throws std::runtime_error on any complaint of
// libtiff, once the pages before the one it is about were taken.
void ForEachTiffPage(std::vector<std::uint8_t> bytes, const TTakePage& take);

// "out.png" for page 2 of several: "out-2.png".
std::string PageFileName(const std::string& name, std::size_t page);

}  // namespace zqv::faxpage
