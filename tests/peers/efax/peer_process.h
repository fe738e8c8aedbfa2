#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zqv::peers {

// The full path of a program found on PATH (or the sbin folders, where daemons live); nullopt
// when it is not installed.
std::optional<std::filesystem::path> FindProgram(const std::string& name);

// An outside program run as a black box in a process group of its own, its output to files.
// The destructor kills the whole group, so nothing it started stays running.
class PeerProcess {
 public:
  // `env` entries ("NAME=value") replace or add to this process's environment.
  PeerProcess(const std::vector<std::string>& args, const std::filesystem::path& out,
              const std::filesystem::path& err, const std::vector<std::string>& env = {},
              const std::filesystem::path& dir = {});
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // The exit status once the program ended; nullopt when it ran past the limit (its group is
  // killed then) or died of a signal.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  bool Running();
  void Stop();  // SIGTERM to the group, then what Wait gives

 private:
  void KillGroup();
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool killed_ = false;  // once: the number may name another group later
  int status_ = 0;
};

}  // namespace zqv::peers
