#pragma once

#include <memory>
#include <string>

#include "tools/document/document.h"

namespace zqv::document {

// A PDF, each page rendered by poppler at fax resolution (scaled down only where wider or
// longer than the paper).
std::unique_ptr<TDocument> OpenPdf(const std::string& file, const TPageRange& range);

}  // namespace zqv::document
