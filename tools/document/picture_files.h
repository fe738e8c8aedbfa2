#pragma once

#include <string>

#include "tools/document/gray_image.h"

namespace zqv::document {

// A PNG or JPEG picture in grey levels, with the resolution its file gives. TDocumentRefused
// when the library cannot read it.
TGrayImage LoadPng(const std::string& file);
TGrayImage LoadJpeg(const std::string& file);

}  // namespace zqv::document
