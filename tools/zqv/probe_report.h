#pragma once

#include <string>
#include <string_view>

#include "tools/zqv/probe.h"

namespace zqv::cli {

// A modem's text with what could name a person left out, so that the report can be posted: a
// caller-ID line ("NMBR=5551234", "NAME = ALICE", "MESG=..."; also DATE, TIME, DDN_NMBR) keeps
// its tag only, and DLE-coded digits (DTMF, caller ID sent as DTMF) are dropped.
std::string Scrubbed(std::string_view text);

// The report for people: every command with its raw answer (scrubbed, control bytes shown as
// escapes), then ZQV's reading.
std::string ReportText(const ProbeReport& report);

// The same as one JSON object: {"port", "settings", "commands": [{"command", "answer",
// "result"}], "reading": {...}}.
std::string ReportJson(const ProbeReport& report);

// A JSON string literal of bytes: each byte above 0x7f as the code point of the same value.
std::string JsonString(std::string_view bytes);

}  // namespace zqv::cli
