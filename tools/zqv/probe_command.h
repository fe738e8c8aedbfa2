#pragma once

#include "tools/zqv/arguments.h"
#include "tools/zqv/console.h"

namespace zqv::cli {

// "zqv probe": opens the port (or the simulated modem), runs the probe and prints its report,
// as text or JSON, on stdout. 0 once a report was printed; 11 when the port did not open (as
// when an open step fails); 4 when the simulated modem did not start.
int RunProbeCommand(const ProbeWanted& probe, Console& console);

}  // namespace zqv::cli
