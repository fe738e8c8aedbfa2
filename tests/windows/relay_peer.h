#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modemsim/transport/buffered_reader.h"

namespace zqv::testing_support {

// The far end of a serial line for a Windows test under Wine: a pseudo-terminal that the native
// zqv-pty-relay makes and links as the prefix's COM<n>, its bytes relayed over a loopback TCP
// connection (the relay's port is named in ZQV_PTY_RELAY). The same calls as the POSIX peer
// (sim::PtyPeer), so that a test's body is the same on both platforms.
class RelayPeer : public sim::BufferedReader<RelayPeer> {
 public:
  // The ports folder has no meaning on Windows: the port is the prefix's COM<n>.
  RelayPeer(const std::filesystem::path& portsDir, int comNumber);
  ~RelayPeer();
  RelayPeer(const RelayPeer&) = delete;
  RelayPeer& operator=(const RelayPeer&) = delete;

  const std::filesystem::path& PortLink() const { return link_; }

  void Send(std::string_view bytes);
  void SendSplit(std::string_view bytes, const std::vector<std::size_t>& cuts,
                 std::chrono::milliseconds gap);
  void SendBytewise(std::string_view bytes, std::chrono::milliseconds gap);

  // Bytes from the port's user: ReadUntil, ReadExactly and ReadFor (sim::BufferedReader).

  // Unplugs the modem: returns once the relay has closed the terminal and removed its link.
  void Vanish();
  bool Vanished() const { return socket_ == kNoSocket; }

 private:
  using Socket = std::uintptr_t;
  static constexpr Socket kNoSocket = ~Socket{0};

  friend class sim::BufferedReader<RelayPeer>;
  bool Fill(std::chrono::steady_clock::time_point deadline);

  Socket socket_ = kNoSocket;
  std::filesystem::path link_;
};

}  // namespace zqv::testing_support
