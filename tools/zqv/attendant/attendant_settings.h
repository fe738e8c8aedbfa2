#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zqv/arguments.h"
#include "tools/zqv/attendant/screening_rules.h"

namespace zqv::cli {

struct AttendantLine;

// What the attendant works by: its configuration file with the options laid over it.
struct AttendantSettings {
  MachineOptions machine;          // greeting, messages folder, rings, longest message
  std::string prompt;              // played before the gate's key wait; the greeting when empty
  std::string refusal;             // the message action plays
  std::int32_t gateSeconds = 5;    // how long the gate waits for the 1
  std::int32_t listenSeconds = 2;  // how long hangup listens for a fax's calling tone
  std::string db;                  // the call log; DIR/calls.db when empty
  ScreeningRules rules;
  std::vector<std::string> hook;     // a program and its arguments
  std::string webhook;               // a URL
  std::string web;                   // HOST:PORT of the web page; none when empty
  std::vector<AttendantLine> lines;  // [[line]] sections; none: the one port of --port
};

// One modem of several, on its own port, with the shared settings its section changed.
struct AttendantLine {
  std::int32_t port = 0;
  std::string name;  // the log's line column; COM<port> when not given
  AttendantSettings settings;
};

// Reads the --config file (TOML), if any, and lays the options over it: the lists add to the
// file's, the rest replace what it says. A file's relative paths are from its folder. Each
// [[line]] takes the result with the section's keys laid over it (its allow or block list
// in place of the shared one); the log, the page and the notifications stay shared.
// std::invalid_argument saying what is wrong (the file's syntax, a key, a value, a pattern).
AttendantSettings LoadAttendantSettings(const AttendantOptions& options);

}  // namespace zqv::cli
