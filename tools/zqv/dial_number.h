#pragma once

#include <optional>
#include <string>

namespace zqv::cli {

// The prefix that stands for a leading "+" when no --intl-prefix is given.
inline constexpr const char* kDefaultIntlPrefix = "011";

// A number as people write it ("555-1234", "+1 (555) 123-4567", "(555) 123 4567") as the
// digits the modem dials: blanks, "-", "(", ")" and "." left out, a leading "+" as
// intlPrefix. Any other character stays for the dial-string check. Nothing when a "+" stands
// anywhere but first.
std::optional<std::string> DialedDigits(const std::string& written, const std::string& intlPrefix);

// Whether text can stand for "+": digits only, at least one.
bool IsIntlPrefix(const std::string& text);

// The international prefix dialled in the country of an ISO 3166 two-letter code (either
// case): "011" in the North American Numbering Plan, "00" where no other is known; nothing
// for a code that is not two letters.
std::optional<std::string> IntlPrefixOf(const std::string& country);

}  // namespace zqv::cli
