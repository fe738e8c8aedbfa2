#pragma once

#include <optional>
#include <string>

namespace zqv::cli {

// The T.35 country code AT+GCI takes for a two-letter country code (either case): "GB" is
// "B4", "US" "B5", "DE" "42". Nothing for a country the table does not hold.
std::optional<std::string> T35CountryOf(const std::string& country);

}  // namespace zqv::cli
