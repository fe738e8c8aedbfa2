#pragma once

#include <string_view>

namespace zqv::document {

// Whether the bytes are T.4 page data as the component sends them (one-dimensional, least
// significant bit first, 1728 pixels a line): the first lines decode without a fault.
bool LooksLikeT4Page(std::string_view bytes);

}  // namespace zqv::document
