#pragma once

#include "tools/zqv/arguments.h"
#include "tools/zqv/call_naming.h"
#include "tools/zqv/call_runner.h"
#include "tools/zqv/console.h"

namespace zqv::cli {

// Takes calls until a signal: waits for the rings, answers, plays the greeting, records the
// message into the messages folder, hangs up, and prints one line per call. A fax machine's
// calling tone during the greeting or the message turns the call into a fax received into the
// folder as a TIFF, and no message is kept. Returns the exit status; the runner's Finish still
// has to run.
int RunAnswerMachine(const MachineOptions& machine, CallRunner& runner, Console& console);

}  // namespace zqv::cli
