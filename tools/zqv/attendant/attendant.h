#pragma once

#include <filesystem>
#include <functional>

#include "tools/zqv/arguments.h"
#include "tools/zqv/call_runner.h"
#include "tools/zqv/console.h"

namespace zqv::cli {

// Screens calls until a signal: each call is decided by the rules, acted on, written to the
// call log and notified. Returns the exit status; the runner's Finish still has to run.
// `scratch` gives the folder for converted audio; `simulate` finds sample files by name.
int RunAttendant(const AttendantOptions& options, bool simulate, CallRunner& runner,
                 Console& console, const std::function<std::filesystem::path()>& scratch);

}  // namespace zqv::cli
