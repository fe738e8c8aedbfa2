#pragma once

#include <filesystem>
#include <functional>

#include "tools/zqv/arguments.h"
#include "tools/zqv/call_runner.h"
#include "tools/zqv/console.h"

namespace zqv::cli {

// Runs `use` with a runner (and a console) of its own for the modem on COM`port`, made on the
// calling thread, and finishes the runner after it.
using RunnerFor =
    std::function<void(int port, const std::function<void(CallRunner&, Console&)>& use)>;

// Screens calls until a signal: each call is decided by the rules, acted on, written to the
// call log and notified. With [[line]] sections each line takes its calls on a thread of its
// own through `runnerFor`, and `runner` is left unused. Returns the exit status; the runner's
// Finish still has to run. `scratch` gives the folder for converted audio; `simulate` finds
// sample files by name.
int RunAttendant(const AttendantOptions& options, bool simulate, CallRunner& runner,
                 const RunnerFor& runnerFor, Console& console,
                 const std::function<std::filesystem::path()>& scratch);

}  // namespace zqv::cli
