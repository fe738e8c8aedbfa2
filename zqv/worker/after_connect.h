#pragma once

#include <string>

namespace zqv {

// The part of a response after its first "\r\nCONNECT\r\n" (empty when it holds none).
std::string AfterConnect(const std::string& text);

}  // namespace zqv
