#pragma once

namespace zqv::cli {

// SIGHUP asks for the rules to be read again: while one lives, the signal only marks the
// request, which the attendant takes before it decides the next call. Not on Windows, which
// has no such signal: Take is then always false.
class ReloadSignal {
 public:
  ReloadSignal();
  ~ReloadSignal();
  ReloadSignal(const ReloadSignal&) = delete;
  ReloadSignal& operator=(const ReloadSignal&) = delete;

  // Whether a SIGHUP came since the last call; clears it.
  bool Take();
};

}  // namespace zqv::cli
