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
  std::string intlPrefix = kDefaultIntlPrefix;  // --intl-prefix: dialled for a leading "+"
  std::optional<std::string> country;           // --country CC, upper case
  FaxPageOptions fax;
  std::vector<Step> steps;
  std::optional<MachineOptions> machine;  // answer-machine in place of steps
};

struct HelpWanted {};
struct VersionWanted {};
// "zqv ports": list the ports directory instead of running a call.
struct PortsWanted {};
struct ArgumentError {
  std::string message;
};

// Reads the program's arguments (without the program name). Options come before the steps.
// Steps that talk to the modem must come after an "open" (and not after a "close").
using ParseResult = std::variant<Options, HelpWanted, VersionWanted, PortsWanted, ArgumentError>;
ParseResult ParseArguments(const std::vector<std::string>& args);

std::string UsageText();
std::string HelpText();

}  // namespace zqv::cli
