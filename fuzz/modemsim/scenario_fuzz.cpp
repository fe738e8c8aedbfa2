// Scenario files on arbitrary text: the lines are read, and each setting applied as the
// simulator applies it, which either takes it or names what is wrong with it. Settings that
// read other files are left out.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fuzz/require.h"
#include "modemsim/scenarios/program_options.h"
#include "modemsim/scenarios/scenario_file.h"

namespace {

using zqv::fuzz::Require;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
  const auto lines = zqv::sim::ReadScenarioLines(text);
  zqv::sim::ProgramOptions options;
  int last = 0;
  for (const zqv::sim::ScenarioLine& line : lines) {
    Require(line.number > last);
    last = line.number;
    // A key runs to the first blank or '='.
    Require(line.key.find_first_of("= \t") == std::string::npos);
    Require(line.key.empty() || !IsBlank(line.key.back()));
    if (line.key == "scenario" || line.key == "record-file") continue;
    try {
      zqv::sim::ApplyOption(options, line.key, line.value);
    } catch (const std::invalid_argument&) {
      // Named and refused; anything else escaping ends the run.
    }
  }
  return 0;
}
