#pragma once

#include <chrono>
#include <string>

#include "zqv/tool_support.h"

namespace zqv::document {

// The rows the header line takes at the top of a page: about 5 mm.
int HeaderRows(bool fine);

// "2026-12-25 15:04  TEXT" as a fax machine prints it, in local time.
std::string HeaderText(std::chrono::system_clock::time_point when, const std::string& sender);

// Puts the header line at the top of the page, over what was there: `text` at the left,
// "page n/m" at the right. std::runtime_error when no monospace font can be loaded.
void StampHeader(zqv::TBilevelPage& page, const std::string& text, int number, int total,
                 bool fine);

}  // namespace zqv::document
