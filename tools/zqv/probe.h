#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zqv/probe_line.h"

namespace zqv::cli {

// What ZQV makes of the answers: the modem as the library would drive it.
struct ProbeReading {
  std::string maker, model, firmware;  // +GMI/+GMM/+GMR, else +FMI?/+FMM?/+FMR?
  // The quirks of the library's table an open with quirks on applies: "name: what it changes".
  std::vector<std::string> quirks;
  std::string voiceSet;             // "#", "V.253" or "none", as an open with auto would pick
  std::vector<std::string> codecs;  // what AT+VSM=? lists, by name and number
  std::string codec;                // the one ZQV would choose, "" for none
  std::uint32_t codecBytesPerSecond = 0;
  std::uint32_t lineBytesPerSecond = 0;  // what the port's rate and format carry
  bool codecFitsLine = false;
  std::vector<std::string> faxClasses;  // of 1, 1.0, 2, 2.0
  std::string callerId;                 // the enable command the modem takes, "" for none
  std::string flowControl;
  std::string play;                 // how a play ended: the code that ended it, or why it did not
  std::string record;               // likewise for a record
  std::vector<std::string> failed;  // commands that got ERROR or nothing
};

struct ProbeReport {
  std::string port;
  std::string settings;
  std::vector<ProbeExchange> exchanges;
  ProbeReading reading;
};

// Asks the modem on the open line what it can do, tries a short silent play and record, and
// reads the answers. A modem that does not answer AT ends the probe at once.
ProbeReport RunProbe(ProbeLine& line, const std::string& port, const std::string& settings);

// The classes an answer to AT+FCLASS=? or AT#CLS=? lists: "0,1,2,2.0,8", "(0-2,8)",
// "+FCLASS: (0,1,8)".
std::vector<std::string> ListedClasses(const std::string& info);

// What an answer says besides its echo and result: its information lines, joined by "; ".
std::string InformationOf(const ProbeExchange& exchange);

}  // namespace zqv::cli
