#pragma once

#include <string>

#include "tools/zqv/arguments.h"
#include "tools/zqv/call_runner.h"
#include "tools/zqv/console.h"

namespace zqv::cli {

// Takes calls until a signal: waits for the rings, answers, plays the greeting, records the
// message into the messages folder, hangs up, and prints one line per call. Returns the exit
// status; the runner's Finish still has to run.
int RunAnswerMachine(const MachineOptions& machine, CallRunner& runner, Console& console);

// The caller's number as a person reads it: "withheld", "unavailable" or "unknown" in place of
// the modem's markers or nothing.
std::string CallerText(const std::string& number);

// DIR/<date>-<time>-<number>.wav for a message recorded now; a name taken already gets "-2",
// "-3", ... before ".wav".
std::string MessagePath(const std::string& dir, const std::string& number);

}  // namespace zqv::cli
