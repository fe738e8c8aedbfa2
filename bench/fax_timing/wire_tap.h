#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modemsim/transport/pty_peer.h"
#include "modemsim/transport/unique_fd.h"

namespace zqv::bench {

// Bytes as they crossed the wire, each read stamped on arrival.
struct WireChunk {
  bool fromModem = false;  // the modem's answers and data; else the terminal's
  std::chrono::steady_clock::time_point at;
  std::string bytes;
};

// A pseudo-terminal pair of its own, registered as a COM name, whose far side is relayed byte
// for byte to a simulated modem's terminal: the client opens the tap's port and talks to the
// modem through it, and every chunk each way is stamped where the modem's side of the wire
// sees it. The relay copies with blocking writes, so a modem that stops reading holds the
// client back as it would on its own port.
class WireTap {
 public:
  WireTap(const std::filesystem::path& portsDir, int comNumber,
          const std::filesystem::path& modemDevice);
  ~WireTap();
  WireTap(const WireTap&) = delete;
  WireTap& operator=(const WireTap&) = delete;

  std::vector<WireChunk> Chunks() const;
  void Clear();

 private:
  void Relay(int from, int to, bool fromModem);

  sim::PtyPeer client_;  // the port the client opens
  sim::UniqueFd modem_;  // the simulated modem's terminal side
  mutable std::mutex mu_;
  std::vector<WireChunk> chunks_;
  std::atomic<bool> stopping_{false};
  std::thread toModem_;
  std::thread toClient_;
};

}  // namespace zqv::bench
