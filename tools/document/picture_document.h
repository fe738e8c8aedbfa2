#pragma once

#include <memory>
#include <string>

#include "tools/document/document.h"

namespace zqv::document {

// A PNG or JPEG picture: one page, fitted and turned to black and white.
std::unique_ptr<TDocument> OpenPicture(const std::string& file, TDocumentKind kind,
                                       const TPageRange& range);

}  // namespace zqv::document
