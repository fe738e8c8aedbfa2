#pragma once

#include <string>

#include "modemsim/scenarios/scenario.h"

namespace zqv::sim {

// The caller-ID report a modem sends for a ringing call, verbose framing, in the id's form:
// "\r\nDATE=1222\r\nTIME=1015\r\nNMBR=5551234\r\nNAME=ALICE\r\n" (or the spaced form),
// "\r\nMESG=80...\r\n" (an MDMF packet in hex, its checksum last), or DTMF digits as DLE codes
// (DLE A, DLE 5, ..., DLE #). Empty for the None form or when there is nothing to report.
std::string CallerIdReport(const CallerId& id, bool badChecksum = false);

// The MDMF packet of the id's values: type 0x80, length, parameters, checksum (the byte that
// makes the whole packet add up to 0, or one more for a bad one).
std::string CallerIdPacket(const CallerId& id, bool badChecksum = false);

}  // namespace zqv::sim
