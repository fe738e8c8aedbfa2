#include "modemsim/session/result_format.h"

#include <array>
#include <optional>
#include <utility>

namespace zqv::sim {
namespace {

// The word of a final or unsolicited result code and its number; -1: no number.
std::optional<int> ResultNumber(std::string_view line) {
  static constexpr std::array<std::pair<std::string_view, int>, 10> kCodes = {{
      {"OK", 0},
      {"CONNECT", 1},
      {"RING", 2},
      {"NO CARRIER", 3},
      {"ERROR", 4},
      {"NO DIALTONE", 6},
      {"NO DIAL TONE", 6},
      {"BUSY", 7},
      {"NO ANSWER", 8},
      {"VCON", -1},
  }};
  for (const auto& [word, number] : kCodes) {
    if (line == word) return number;
  }
  return std::nullopt;
}

}  // namespace

std::string FormatAnswer(std::string_view verbose, bool verboseResults, bool quiet) {
  if (verboseResults && !quiet) return std::string(verbose);
  std::string out;
  std::size_t at = 0;
  while (at < verbose.size()) {
    std::size_t end = verbose.find("\r\n", at);
    if (end == std::string_view::npos) end = verbose.size();
    const std::string_view line = verbose.substr(at, end - at);
    at = end == verbose.size() ? end : end + 2;
    if (line.empty()) continue;
    const auto number = ResultNumber(line);
    if (!number) {
      out += verboseResults ? "\r\n" + std::string(line) + "\r\n" : std::string(line) + "\r\n";
    } else if (quiet) {
      continue;
    } else if (verboseResults) {
      out += "\r\n" + std::string(line) + "\r\n";
    } else {
      out += (*number >= 0 ? std::to_string(*number) : std::string(line)) + "\r";
    }
  }
  return out;
}

}  // namespace zqv::sim
