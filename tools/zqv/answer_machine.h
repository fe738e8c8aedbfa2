#pragma once

#include <cstddef>
#include <string>

#include "tools/zqv/arguments.h"
#include "tools/zqv/call_runner.h"
#include "tools/zqv/console.h"

namespace zqv::cli {

// Takes calls until a signal: waits for the rings, answers, plays the greeting, records the
// message into the messages folder, hangs up, and prints one line per call. A fax machine's
// calling tone during the greeting or the message turns the call into a fax received into the
// folder as a TIFF, and no message is kept. Returns the exit status; the runner's Finish still
// has to run.
int RunAnswerMachine(const MachineOptions& machine, CallRunner& runner, Console& console);

// The caller's number as a person reads it: "withheld", "unavailable" or "unknown" in place of
// the modem's markers or nothing.
std::string CallerText(const std::string& number);

// The longest part of a file name that a caller's number makes.
inline constexpr std::size_t kMostNumberInFileName = 32;

// A caller's number as a part of a file name: its first kMostNumberInFileName bytes, each
// byte but a digit or '+' as '_'; "withheld", "unavailable" or "unknown" in place of the
// modem's markers or nothing.
std::string NumberInFileName(const std::string& number);

// DIR/<date>-<time>-<number><extension> for a message (or a fax) taken now. The component
// publishes it under the next free name ("-2", "-3", ... before the extension) when that one
// is taken.
std::string MessagePath(const std::string& dir, const std::string& number,
                        const std::string& extension = ".wav");

}  // namespace zqv::cli
