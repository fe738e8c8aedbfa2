#pragma once

#include <string>

#include "page_bitmap.h"

namespace zqv::faxpage {

// Writes a page as a black-and-white PNG image with fine fax resolution (204 by 196 dots an
// inch). Throws std::runtime_error when the file cannot be written.
void WritePng(const TPageBitmap& page, const std::string& fileName);

}  // namespace zqv::faxpage
