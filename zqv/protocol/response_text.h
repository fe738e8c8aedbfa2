#pragma once

#include <string>
#include <string_view>

namespace zqv {

// Whether text holds the given piece anywhere, byte for byte.
inline bool Holds(std::string_view text, std::string_view piece) {
  return text.find(piece) != std::string_view::npos;
}

// The part of a response after its first "\r\nCONNECT\r\n" (empty when it holds none).
std::string AfterConnect(const std::string& text);

}  // namespace zqv
