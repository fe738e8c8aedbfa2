#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tools/zqv/dial_number.h"
#include "tools/zqv/steps.h"
#include "zqv/zqv.h"

namespace zqv::cli {

// answer-machine: takes calls until Ctrl-C.
struct MachineOptions {
  std::string greeting;          // --greeting FILE
  std::string messages;          // --messages DIR
  std::int32_t rings = 2;        // --rings N: answered at the Nth ring
  std::int32_t maxSeconds = 60;  // --max SECONDS: the longest message
  bool faxPdf = false;           // --fax-format pdf: a received fax also as PDF
};

// How the fax steps' documents become pages (page files go as they are).
struct FaxPageOptions {
  bool dither = false;         // --dither: error diffusion for every page
  bool header = true;          // --no-header: none
  std::string headerText;      // --header TEXT: the sender's ID or number on the header line
  std::int32_t firstPage = 1;  // --pages FROM-TO: of each document; lastPage 0 to the end
  std::int32_t lastPage = 0;
  bool letter = false;  // --paper letter, else A4
};

// attendant: screens calls until Ctrl-C; what is not given here comes from --config FILE.
struct AttendantOptions {
  std::optional<std::string> config;        // --config FILE (TOML)
  std::optional<std::string> greeting;      // --greeting FILE
  std::optional<std::string> prompt;        // --prompt FILE: the gate's "press 1"
  std::optional<std::string> refusal;       // --refusal FILE: what the message action plays
  std::optional<std::string> messages;      // --messages DIR
  std::optional<std::string> db;            // --db FILE
  std::optional<std::string> hook;          // --hook PROGRAM
  std::optional<std::string> webhook;       // --webhook URL
  std::optional<std::string> web;           // --web HOST:PORT
  std::vector<std::string> allow;           // --allow NUMBER|PREFIX*|/REGEX/, repeatable
  std::vector<std::string> block;           // --block likewise
  std::optional<std::int32_t> rings;        // --rings N
  std::optional<std::int32_t> maxSeconds;   // --max SECONDS
  std::optional<std::int32_t> gateSeconds;  // --gate SECONDS
};

struct Options {
  std::optional<std::int32_t> port;  // --port N
  bool simulate = false;             // --simulate
  bool force = false;                // --force: record and fax-receive replace an existing FILE
  std::optional<std::string> settings;
  std::optional<std::string> initString;
  std::optional<std::string> endOfInput;
  zqv::TDialect dialect = zqv::TDialect::Auto;             // --dialect
  std::optional<zqv::VoiceCodecKind> codec;                // --codec: the V.253 codec asked for
  zqv::NibbleOrder imaOrder = zqv::NibbleOrder::LowFirst;  // --ima-order
  std::string intlPrefix = kDefaultIntlPrefix;      // --intl-prefix: dialled for a leading "+"
  std::optional<zqv::TCallerIdReporting> callerId;  // --caller-id on|off
  std::optional<std::string> country;               // --country CC, upper case
  FaxPageOptions fax;
  zqv::TFaxClass faxClass = zqv::TFaxClass::Class2_0;  // --fax-class
  bool quirks = true;                                  // --no-quirks: none applied
  // --line-recovery SECONDS: how long a line that stops answering is worked on (0: not at
  // all); by default 60 for answer-machine and attendant, 0 for steps.
  std::optional<std::int32_t> lineRecoverySeconds;
  std::vector<Step> steps;
  std::optional<MachineOptions> machine;      // answer-machine in place of steps
  std::optional<AttendantOptions> attendant;  // attendant in place of steps
};

struct HelpWanted {};
struct VersionWanted {};
// "zqv ports": list the ports directory instead of running a call; with --udev-rule DEVICE,
// print a udev rule for that device instead.
struct PortsWanted {
  std::optional<std::string> udevRule;
};
// "zqv probe": ask the modem what it can do and print a report.
struct ProbeWanted {
  std::optional<std::int32_t> port;             // --port N (default 1)
  bool simulate = false;                        // --simulate: the simulated modem ...
  zqv::TDialect dialect = zqv::TDialect::Hash;  // ... of this voice set (--dialect hash|v253)
  std::optional<std::string> settings;          // --settings TEXT
  bool json = false;                            // --json
};
struct ArgumentError {
  std::string message;
};

// Reads the program's arguments (without the program name). Options come before the steps.
// Steps that talk to the modem must come after an "open" (and not after a "close").
using ParseResult =
    std::variant<Options, HelpWanted, VersionWanted, PortsWanted, ProbeWanted, ArgumentError>;
ParseResult ParseArguments(const std::vector<std::string>& args);

std::string UsageText();
// The parts of the help that differ by build, each from the files that hold what it tells of
// (posix/ or win32/, with_ or without_ audio and documents).
struct HelpParts {
  std::string simulate;     // the --simulate option
  std::string play;         // the play step
  std::string faxFiles;     // what a fax step's FILES may be
  std::string ports;        // the ports command
  std::string environment;  // the environment variables of the ports
};
std::string HelpText(const HelpParts& build);

}  // namespace zqv::cli
