#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e_cli/incoming_fixture.h"

namespace zqv::cli::testing {

// One row of the attendant's call log, read back with SQLite's or libpq's own interface.
struct LoggedCall {
  std::int64_t id = 0;
  std::string line, number, name, rule, action, outcome, file, notifyError;
  std::int32_t pages = 0;
  bool callWaiting = false;
  double duration = 0;
};

// Calls to the attendant: its log read back, a hook that writes down what it was given.
class AttendantFixture : public IncomingFixture {
 protected:
  // Every row, in the order written, of an SQLite file or a postgresql:// database.
  static std::vector<LoggedCall> ReadLog(const std::string& store);
  // A program that writes its ZQV_CALL_* variables, one NAME=value a line, to
  // `folder`/<ZQV_CALL_ID>.env, and exits with `status`.
  std::string HookWriting(const std::filesystem::path& folder, int status = 0);
  // The variables one hook run wrote down.
  static std::map<std::string, std::string> HookSaw(const std::filesystem::path& file);
};

}  // namespace zqv::cli::testing
