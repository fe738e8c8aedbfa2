/*
 * Turns scenario text into numbered key and value pairs. ReadScenarioLines passes each line
 * through WithoutComment, then Trim, and splits what is left.
 */
#include "modemsim/scenarios/scenario_file.h"

namespace zqv::sim {

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

namespace {

// A '#' at the start of a line or after a blank starts a comment; "12#" is a value.
std::string WithoutComment(const std::string& line) {
  // Flips at each double quote; an unclosed one keeps a later '#' as text.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '#' && !quoted && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  }
  return line;
}

}  // namespace

std::vector<ScenarioLine> ReadScenarioLines(std::istream& in) {
  std::vector<ScenarioLine> lines;
  std::string line;
  // Skipped lines are counted too, so number matches the file.
  for (int number = 1; std::getline(in, line); ++number) {
    line = Trim(WithoutComment(line));
    if (line.empty()) continue;
    const auto split = line.find_first_of("= \t");
    const std::string key = Trim(line.substr(0, split));
    std::string value = split == std::string::npos ? std::string() : Trim(line.substr(split));
    if (!value.empty() && value[0] == '=') value = Trim(value.substr(1));
    // Unquoting comes after trimming, so blanks inside the quotes survive. The size test keeps a
    // lone quote from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    lines.push_back({number, key, value});
  }
  return lines;
}

}  // namespace zqv::sim
