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
struct ArgumentError {
  std::string message;
};

// Reads the program's arguments (without the program name). Options come before the steps.
std::variant<Options, HelpWanted, ArgumentError> ParseArguments(
    const std::vector<std::string>& args);

std::string UsageText();
std::string HelpText();

}  // namespace zqv::cli
