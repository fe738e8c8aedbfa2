#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zqv/tool_support.h"

namespace zqv::cli {

// One command and what the modem said to it, as it came.
struct ProbeExchange {
  std::string command;    // without the CR; for a data phase, what was sent ("<DLE ETX>")
  std::string answer;     // every byte that came, echo included
  bool answered = false;  // a final result (OK, ERROR, CONNECT, ...) came within the limit
  bool ok = false;        // that result was OK (or, for a data phase, what was hoped for)
};

// The probe's own line to the modem: the port opened exclusively with the host's settings,
// commands written and their answers read until a final result or a time limit. No thread:
// every read waits on the port with a deadline.
class ProbeLine {
 public:
  // Opens "COMn" with the settings text; the error in words when it cannot.
  std::optional<std::string> Open(const std::string& portName, const std::string& settings);
  const TLineSettings& Settings() const { return settings_; }

  // Writes command + CR and reads until a final result line or the limit.
  ProbeExchange Command(const std::string& command, std::int64_t limitMs);
  // Writes bytes as they are.
  bool Write(std::string_view bytes);
  // Reads until `until` has come (kept in the text) or the limit passed.
  std::string ReadUntil(std::string_view until, std::int64_t limitMs);
  // Reads whatever comes within the time.
  std::string ReadFor(std::int64_t ms);

 private:
  bool ReadSome(std::string& into, std::int64_t limitMs);

  TSerialPort port_;
  TEvent stop_;
  TLineSettings settings_;
};

// The first line of text that is a final result code ("OK", "ERROR", "CONNECT", a numeric
// "4", ...): what ends a command's answer.
std::optional<std::string_view> FinalResult(std::string_view text);

}  // namespace zqv::cli
