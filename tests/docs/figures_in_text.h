#pragma once

#include <string>
#include <vector>

namespace zqv::docs {

// The numbers a text states: runs of digits with an optional decimal part, thousands commas
// ("20,000") dropped; a range "0.90-1.19" gives both ends.
std::vector<std::string> FiguresIn(const std::string& text);

// The lines of a Markdown text from the heading `## title` up to the next such heading.
std::string Section(const std::string& markdown, const std::string& title);

// Whether `quoted` stands for one of `figures`: the same, or the figure cut after fewer decimals
// ("1.49" for "1.491", "3332" for "3332.333"); rounding up is not taken, so a stale figure
// does not pass as a rounding of an unrelated one.
bool QuotesOneOf(const std::string& quoted, const std::vector<std::string>& figures);

}  // namespace zqv::docs
