#pragma once

// Bilevel TIFF pages (fax pages, received or made) read as they are, black as 1.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/document/memory_tiff.h"
#include "zqv/tool_support.h"

namespace zqv::document {

// Whether the bytes begin as a TIFF file does.
bool IsTiff(const std::vector<std::uint8_t>& bytes);

// Whether the file's current page holds one 1-bit sample a pixel in rows of its width, so that
// a line read fills exactly one row of a TBilevelPage.
bool IsBilevelPage(const TMemoryTiff& file);

// Reads the file's current page (IsBilevelPage) in full, black as 1: a black-is-zero page is
// inverted. TDocumentRefused, naming the page as `which`, when a line does not decode.
zqv::TBilevelPage ReadBilevelPage(const TMemoryTiff& file, const std::string& which);

// Takes a page and its number, from 1.
using TTakeBilevelPage = std::function<void(const zqv::TBilevelPage& page, std::size_t number)>;

// Reads every page of a bilevel TIFF in order, handing each to `take` as soon as it is read: one
// page is held at a time, however many the file holds. TDocumentRefused on a page that is not
// bilevel (or larger than 65535 pixels either way) or any complaint of libtiff, once the pages
// before the one it is about were taken.
void ForEachBilevelPage(std::vector<std::uint8_t> bytes, const TTakeBilevelPage& take);

}  // namespace zqv::document
