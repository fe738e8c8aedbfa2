#pragma once

#include <ostream>

#include "modemsim/voice/codecs.h"
#include "modemsim/scenarios/scenario.h"

namespace zqv::sim {

// GoogleTest prints a value without its own printer as raw object bytes; these give the
// simulator's parameters their names. Include this header in every file of a test program
// that prints them, so that one printer serves the whole program.
inline void PrintTo(Codec codec, std::ostream* os) {
  *os << InfoOf(codec).key;
}

inline void PrintTo(Dialect dialect, std::ostream* os) {
  *os << (dialect == Dialect::Hash ? "Hash" : "V253");
}

}  // namespace zqv::sim
