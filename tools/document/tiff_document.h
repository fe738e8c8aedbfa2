#pragma once

#include <memory>
#include <string>

#include "tools/document/document.h"

namespace zqv::document {

// A TIFF of any compression and page count. A bilevel page 1728 pixels wide (a fax page) keeps
// its pixels, its lines only repeated or merged to the call's resolution, and its length (the
// call takes pages of any length); any other page is a picture, fitted and turned to black and
// white.
std::unique_ptr<TDocument> OpenTiff(const std::string& file, const TPageRange& range);

}  // namespace zqv::document
