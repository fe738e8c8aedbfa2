#pragma once

#include <string>

#include "modemsim/scenarios/scenario.h"

namespace zqv::sim {

// The caller-ID block a modem sends after the first RING, verbose framing: "\r\nDATE=1222\r\n
// TIME=1015\r\nNMBR=5551234\r\nNAME=ALICE\r\n" or the spaced form. Empty for the None form
// or when there is nothing to report.
std::string CallerIdLines(const CallerId& id);

}  // namespace zqv::sim
