#pragma once

#include <optional>
#include <string>

namespace zqv::cli {

// The fax's TIFF file as a PDF (each page's image as received), or nullopt when the file
// cannot be read or holds no fax pages.
std::optional<std::string> FaxPdf(const std::string& tiffFile);

// Page `page` (from 1) of the fax as a small grey PNG picture, a quarter of the fax's width
// and of a like scale down the page; nullopt when there is no such page or it cannot be read.
std::optional<std::string> FaxPagePng(const std::string& tiffFile, int page);

}  // namespace zqv::cli
