#pragma once

#include <string>

#include "page_bitmap.h"

namespace zqv::faxpage {

// Pixels in a line of a fax page of standard width (A4) in every resolution.
inline constexpr int PageWidth = 1728;

// The sample page: a frame, a title and a few lines of text, drawn with the DejaVu Sans fonts
// found in fontDir.
TPageBitmap ComposeTestPage(const std::string& fontDir);

}  // namespace zqv::faxpage
