#pragma once

#include <string>
#include <string_view>

namespace zqv::sim {

// Reframes an answer written the verbose way ("\r\nOK\r\n", information lines each in CR LF)
// for a modem set by ATV and ATQ. Numeric result codes are the number and CR; information
// lines lose their leading CR LF; quiet drops the result codes and keeps the information.
// A result with no number (VCON) keeps its word, framed as a numeric one.
std::string FormatAnswer(std::string_view verbose, bool verboseResults, bool quiet);

}  // namespace zqv::sim
