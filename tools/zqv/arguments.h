#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tools/zqv/steps.h"
#include "zqv/worker/voice_dialect.h"

namespace zqv::cli {

struct Options {
  std::optional<std::int32_t> port;  // --port N
  bool simulate = false;             // --simulate
  std::optional<std::string> settings;
  std::optional<std::string> initString;
  std::optional<std::string> endOfInput;
  zqv::TDialect dialect = zqv::TDialect::Auto;  // --dialect
  std::vector<Step> steps;
};

struct HelpWanted {};
struct VersionWanted {};
// "zqv ports": list the ports directory instead of running a call.
struct PortsWanted {};
struct ArgumentError {
  std::string message;
};

// Reads the program's arguments (without the program name). Options come before the steps.
// Steps that talk to the modem must come after an "open" (and not after a "close").
using ParseResult = std::variant<Options, HelpWanted, VersionWanted, PortsWanted, ArgumentError>;
ParseResult ParseArguments(const std::vector<std::string>& args);

std::string UsageText();
std::string HelpText();

}  // namespace zqv::cli
