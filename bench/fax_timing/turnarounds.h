#pragma once

#include <string>
#include <vector>

#include "bench/fax_timing/wire_tap.h"

namespace zqv::bench {

// One wait of the modem on the terminal: from the modem's final result code to the
// terminal's next byte (a command, or a frame or page data after CONNECT), with nothing else
// from the modem between them.
struct Turnaround {
  std::string result;  // "OK", "CONNECT", "NO CARRIER", "ERROR", "+FCERROR"
  std::string next;    // the start of what the terminal sent next
  double ms = 0;
};

// The turnarounds of a stretch of wire. A result code after which the modem goes on (a
// CONNECT followed by a received frame) is no wait on the terminal and not counted.
std::vector<Turnaround> FindTurnarounds(const std::vector<WireChunk>& chunks);

// How often the modem reported a frame with a bad check sequence.
int CountFcErrors(const std::vector<WireChunk>& chunks);

}  // namespace zqv::bench
