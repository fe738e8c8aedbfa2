#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modemsim/transport/buffered_reader.h"
#include "modemsim/transport/unique_fd.h"

namespace zqv::sim {

// The far end of a serial line: a pseudo-terminal whose slave a client opens as its port.
// It keeps a slave descriptor of its own, so the client may close and reopen the port at will
// and the master never sees EIO meanwhile. Not shared between threads, except that one thread
// may send while another reads.
class PtyPeer : public BufferedReader<PtyPeer> {
 public:
  // Registers the slave as portsDir/"COM<n>" when portsDir is not empty.
  PtyPeer(const std::filesystem::path& portsDir, int comNumber);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  // Registers the slave as portsDir/"COM<n>" (replacing what the entry held); nothing when
  // portsDir is empty or the peer has vanished.
  void Register(const std::filesystem::path& portsDir, int comNumber);

  std::string DevicePath() const;  // "/dev/pts/N"
  int MasterFd() const;            // -1 once vanished
  // The registered link, empty when none was made.
  const std::filesystem::path& PortLink() const { return link_; }

  // Bytes to the client: whole; in pieces cut at the given offsets with a pause between them;
  // or one byte at a time. Throws std::system_error when the client does not take them within
  // a few seconds. Nothing happens once the peer has vanished.
  void Send(std::string_view bytes);
  void SendSplit(std::string_view bytes, const std::vector<std::size_t>& cuts,
                 std::chrono::milliseconds gap);
  void SendBytewise(std::string_view bytes, std::chrono::milliseconds gap);

  // Bytes from the client: ReadUntil, ReadExactly and ReadFor (BufferedReader).

  // Unplugs the modem: closes the master and the own slave descriptor. Idempotent.
  void Vanish();
  bool Vanished() const { return !master_.Valid(); }

 private:
  friend class BufferedReader<PtyPeer>;
  // Reads what is waiting, waiting at most until the deadline for the first byte; false when
  // nothing came.
  bool Fill(std::chrono::steady_clock::time_point deadline);
  void WriteAll(std::string_view bytes);
  void Unregister();

  UniqueFd master_;
  UniqueFd slave_;
  std::string device_;
  std::filesystem::path link_;
};

}  // namespace zqv::sim
