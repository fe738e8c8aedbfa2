#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "modemsim/transport/unique_fd.h"

namespace zqv::cli::testing {

using std::chrono::milliseconds;

// The zqv program (or another) running as a child process, its stdout and stderr read through
// pipes. The destructor kills a child that is still running.
class CliProcess {
 public:
  // `env` entries ("NAME=value") are added to this process's environment for the child.
  CliProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& program = ZQV_CLI);
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Reads output until stdout holds `text`; false when the child ended or time ran out first.
  bool WaitForOut(std::string_view text, milliseconds limit);
  void Signal(int signal) const;
  // Reads all output until the child ends; its exit status, or -1 when it did not end within
  // the limit (it is killed then) or died of a signal.
  int Finish(milliseconds limit);

  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }

 private:
  // Reads what arrives until the deadline; false once both pipes are at their end.
  bool ReadSome(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  bool reaped_ = false;
  sim::UniqueFd outPipe_;
  sim::UniqueFd errPipe_;
  std::string out_;
  std::string err_;
};

}  // namespace zqv::cli::testing
