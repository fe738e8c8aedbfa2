#pragma once

#include <optional>
#include <string>

#include "tools/zqv/arguments.h"

namespace zqv::cli {

// Why an option's value cannot work on the modem, or nullopt when every value can: a settings
// text the line does not understand, an end-of-input that is no DTMF key, an init string with
// control characters.
std::optional<std::string> OptionProblem(const Options& options);

}  // namespace zqv::cli
