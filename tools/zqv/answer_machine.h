#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tools/zqv/arguments.h"
#include "tools/zqv/call_naming.h"
#include "tools/zqv/call_runner.h"
#include "tools/zqv/console.h"

namespace zqv::cli {

// What became of one call: its line's outcome, what was kept, or the exit status when a signal
// ended it (the call was hung up and its line printed then).
struct TakenCall {
  std::string outcome;
  std::optional<int> status;
  std::string file;        // the message or the fax kept; empty for none
  bool fax = false;        // the caller was a fax machine
  std::int32_t pages = 0;  // of the fax kept

  static TakenCall Said(std::string outcome);
  static TakenCall Interrupted(const CallRunner::Outcome& o);
};

// On the call answered already: plays the greeting (none when it is empty), then records the
// message into the messages folder. A fax machine's calling tone during either turns the call
// into a fax received into the folder as a TIFF, in the modem's fax class as the component's
// setting chooses it (class 1, 2 or 2.0), and no message is kept.
TakenCall TakeMessage(const MachineOptions& machine, CallRunner& runner, Console& console, int call,
                      const Caller& caller);
// On the call answered already whose caller sounded a fax calling tone: takes the pages.
TakenCall TakeFax(const MachineOptions& machine, CallRunner& runner, Console& console, int call,
                  const Caller& caller);

// Takes calls until a signal: opens the port, waits for each call's rings, lets `take` run it,
// hangs up, gives the call to `ended`, if any, and then prints its line. A call that
// throws is hung up and the next one taken. Returns the exit status; the runner's Finish still
// has to run.
struct CallHandlers {
  std::function<TakenCall(int call, const Caller& caller)> take;
  std::function<void(int call, const Caller& caller, const TakenCall& taken)> ended;
};
int TakeCalls(const std::string& what, std::int32_t rings, CallRunner& runner, Console& console,
              const CallHandlers& handlers);

// Takes calls until a signal: answers at the rings asked for, plays the greeting, records the
// message into the messages folder, hangs up, and prints one line per call. Returns the exit
// status; the runner's Finish still has to run.
int RunAnswerMachine(const MachineOptions& machine, CallRunner& runner, Console& console);

}  // namespace zqv::cli
