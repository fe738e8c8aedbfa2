#pragma once

#include <string_view>

namespace zqv {

// Whether a number is a plain dial string: digits, * # A-D, the modifiers T P W , @ ! and one
// ';' as its last character, in either case; blanks and - ( ) . may sit anywhere, as modems
// skip them. Anything else could end the dial and run another command in the same line.
bool IsDialString(std::string_view number);

// The error text of a dial refused for its number.
inline constexpr const char* kNotADialString = "Invalid character in number";

}  // namespace zqv
