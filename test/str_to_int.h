#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The error of a text that is not a number.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The platform's text-to-integer conversion: leading blanks, an optional sign, then decimal
// digits or "$" and hexadecimal digits, and nothing after them. Hexadecimal takes 32 bits and
// wraps, so "$FFFFFFFF" is -1.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// As TryStrToInt; throws EConvertError "'text' is not a valid integer value" when it fails.
std::int32_t StrToInt(const std::string& text);
