#pragma once

#include <cstddef>
#include <string>

namespace zqv::cli {

// What the modem said of a caller; any bytes at all.
struct Caller {
  std::string number;
  std::string name;
  std::string time;
};

// The caller's number as a person reads it: "withheld", "unavailable" or "unknown" in place of
// the modem's markers or nothing.
std::string CallerText(const std::string& number);

// The caller's date and time as a person reads them: "12-22 10:15" from "1222 1015"; any
// other text escaped as it came.
std::string CallerTimeText(const std::string& time);

// The longest part of a file name that a caller's number makes.
inline constexpr std::size_t kMostNumberInFileName = 32;

// A caller's number as a part of a file name: its first kMostNumberInFileName bytes, each
// byte but a digit or '+' as '_'; "withheld", "unavailable" or "unknown" in place of the
// modem's markers or nothing.
std::string NumberInFileName(const std::string& number);

// DIR/<date>-<time>-<number><extension> for a message (or a fax) taken now. The component
// publishes it under the next free name ("-2", "-3", ... before the extension) when that one
// is taken.
std::string MessagePath(const std::string& dir, const std::string& number,
                        const std::string& extension = ".wav");

// The answering machine's line for one call: "call N: who "name" at time: outcome", every
// piece from the caller escaped.
std::string CallLine(int call, const Caller& caller, const std::string& outcome);

}  // namespace zqv::cli
