#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zqv::peers {

struct PeerRun {
  int exitCode = -1;   // -1: killed at the limit, or could not start
  std::string output;  // stdout and stderr together
};

// Runs a program (found on PATH) in a process group of its own and waits for it; at the limit,
// or when it ends, the whole group is killed so that nothing it started outlives the test.
PeerRun RunPeer(const std::vector<std::string>& args, std::chrono::seconds limit);

// Whether a program of that name is on PATH.
bool OnPath(const std::string& program);

}  // namespace zqv::peers
