#pragma once

#include <memory>
#include <string>

#include "tools/document/document.h"

namespace zqv::document {

// Plain UTF-8 text in a monospace font, about 10 points: long lines wrap, a tab goes to the next
// eighth column, a form feed starts a new page.
std::unique_ptr<TDocument> OpenText(const std::string& file, const TPageRange& range);

// Whether the bytes read as text: UTF-8 without NUL or control characters but tab, line feed,
// carriage return and form feed.
bool LooksLikeText(std::string_view bytes);

}  // namespace zqv::document
