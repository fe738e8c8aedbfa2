#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "modemsim/scenarios/scenario.h"

namespace zqv::sim {

// What the zqv-modemsim program was asked to do: its flags, and the scenario file's lines,
// which use the same names without the leading dashes.
struct ProgramOptions {
  int com = 0;
  std::filesystem::path portsDir;
  Scenario scenario;
  AnswerFault fault;
  int rings = 0;  // an incoming call rung this often after the start
  milliseconds ringAfter{1000};
  std::filesystem::path wireFile;  // everything the terminal sent, written at the end
  bool help = false;
};

using GetEnv = std::function<const char*(const char*)>;

// $ZQV_PORTS, or ${XDG_CONFIG_HOME:-$HOME/.config}/zqv/ports.
std::filesystem::path DefaultPortsDir(const GetEnv& env);

// Throws std::invalid_argument naming the flag or line at fault.
ProgramOptions ParseProgramOptions(const std::vector<std::string>& args, const GetEnv& env);
// Applies one setting ("dial", "busy"); the same for flags and scenario lines.
void ApplyOption(ProgramOptions& options, const std::string& key, const std::string& value);
// Applies a scenario file: "key = value" lines; '#' after a blank or at the start of a line
// starts a comment.
void ApplyScenarioFile(ProgramOptions& options, const std::filesystem::path& path);

std::string ProgramUsage();

}  // namespace zqv::sim
