#pragma once

#include <string>
#include <string_view>

namespace zqv {

// A country of installation as AT+GCI takes it: the T.35 country code, two hex digits
// ("B4" the United Kingdom, "B5" the United States, "42" Germany).
bool IsCountryCode(std::string_view code);

// Whether an answer to AT+GCI=? lists the code: "+GCI: (20,73,B5)", "(00,B4,B5)", case aside.
bool ListsCountry(std::string_view answer, std::string_view code);

// "AT+GCI=B4", without the CR; the code in upper case.
std::string CountrySelectCommand(std::string_view code);

}  // namespace zqv
