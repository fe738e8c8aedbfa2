#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zqv/arguments.h"
#include "tools/zqv/attendant/screening_rules.h"

namespace zqv::cli {

// What the attendant works by: its configuration file with the options laid over it.
struct AttendantSettings {
  MachineOptions machine;          // greeting, messages folder, rings, longest message
  std::string prompt;              // played before the gate's key wait; the greeting when empty
  std::string refusal;             // the message action plays
  std::int32_t gateSeconds = 5;    // how long the gate waits for the 1
  std::int32_t listenSeconds = 2;  // how long hangup listens for a fax's calling tone
  std::string db;                  // the call log; DIR/calls.db when empty
  ScreeningRules rules;
  std::vector<std::string> hook;  // a program and its arguments
  std::string webhook;            // a URL
  std::string web;                // HOST:PORT of the web page; none when empty
};

// Reads the --config file (TOML), if any, and lays the options over it: the lists add to the
// file's, the rest replace what it says. A file's relative paths are from its folder.
// std::invalid_argument saying what is wrong (the file's syntax, a key, a value, a pattern).
AttendantSettings LoadAttendantSettings(const AttendantOptions& options);

}  // namespace zqv::cli
