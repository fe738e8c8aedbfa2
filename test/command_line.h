#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zqv/zqv.h"

// What the dialog's command line asks for, read before any window system is needed.
struct TDialogOptions {
  std::optional<zqv::TDialect> dialect;  // --dialect hash|v253|auto
  std::optional<std::string> script;     // --script FILE.png (test-only, scripts/screenshot)
};

// Either the options to run with, or the text to print and the status to exit with at once
// (--help, --version, a wrong argument). Qt's own options (-platform ...) pass through.
struct TCommandLine {
  TDialogOptions options;
  std::optional<int> exitStatus;
  std::string out;  // for stdout
  std::string err;  // for stderr
};

TCommandLine ReadCommandLine(const std::vector<std::string>& arguments);
