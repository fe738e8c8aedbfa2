#pragma once

#include <istream>
#include <string>
#include <vector>

namespace zqv::sim {

// The text without the blanks, tabs and CRs around it.
std::string Trim(const std::string& text);

// One setting of a scenario file, with the number of the line it stands on.
struct ScenarioLine {
  int number = 0;
  std::string key;
  std::string value;
  bool operator==(const ScenarioLine&) const = default;
};

// The settings of a scenario file: "key = value" or "key value" lines, blanks around both
// trimmed, a value in double quotes taken without them; '#' at the start of a line or after a
// blank (outside quotes) starts a comment; empty lines are skipped.
std::vector<ScenarioLine> ReadScenarioLines(std::istream& in);

}  // namespace zqv::sim
