#pragma once

#include <string>
#include <string_view>

namespace zqv::cli {

// The program's output: lines on stdout (the call's record), notes on stderr, and one status
// line on stderr that is redrawn in place, shown only when stderr is a terminal.
class Console {
 public:
  Console();

  void Out(std::string_view line);
  void Note(std::string_view line);
  bool ShowsStatus() const { return terminal_; }
  void Status(std::string_view text);
  void ClearStatus();

 private:
  void EraseStatus();
  void DrawStatus();

  bool terminal_ = false;
  std::string status_;
};

}  // namespace zqv::cli
