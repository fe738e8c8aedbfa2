#include "figures_in_text.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace zqv::docs {

namespace {

bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::vector<std::string> FiguresIn(const std::string& text) {
  std::vector<std::string> figures;
  std::size_t i = 0;
  while (i < text.size()) {
    // A digit inside a word (COM2, x86-64's 86, V.253's 253) is part of a name, not a figure.
    const bool wordBefore = i > 0 && (std::isalpha(static_cast<unsigned char>(text[i - 1])) != 0 ||
                                      text[i - 1] == '_' || text[i - 1] == '.');
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    if (wordBefore) {
      while (i < text.size() && IsDigit(text[i])) ++i;
      continue;
    }
    std::string figure;
    while (i < text.size()) {
      if (IsDigit(text[i])) {
        figure += text[i++];
      } else if (text[i] == ',' && i + 3 < text.size() && IsDigit(text[i + 1]) &&
                 IsDigit(text[i + 2]) && IsDigit(text[i + 3]) &&
                 (i + 4 >= text.size() || !IsDigit(text[i + 4]))) {
        ++i;  // a thousands comma
      } else if (text[i] == '.' && i + 1 < text.size() && IsDigit(text[i + 1]) &&
                 figure.find('.') == std::string::npos) {
        figure += text[i++];
      } else {
        break;
      }
    }
    figures.push_back(figure);
  }
  return figures;
}

std::string Section(const std::string& markdown, const std::string& title) {
  std::istringstream in(markdown);
  std::string line;
  std::string section;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      if (inside) break;
      inside = line == "## " + title;
      continue;
    }
    if (inside) section += line + "\n";
  }
  return section;
}

bool QuotesOneOf(const std::string& quoted, const std::vector<std::string>& figures) {
  return std::any_of(figures.begin(), figures.end(), [&](const std::string& figure) {
    if (figure == quoted) return true;
    if (figure.rfind(quoted, 0) != 0) return false;
    const std::string rest = figure.substr(quoted.size());
    // Cut after fewer decimals: "1.49" of "1.491", or the whole part "3332" of "3332.333".
    if (quoted.find('.') != std::string::npos) return IsDigit(rest[0]);
    return rest[0] == '.';
  });
}

}  // namespace zqv::docs
