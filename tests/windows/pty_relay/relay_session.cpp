#include "tests/windows/pty_relay/relay_session.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "modemsim/transport/pty_peer.h"
#include "modemsim/transport/unique_fd.h"

namespace zqv::relay {
namespace {

using namespace std::chrono_literals;

// The request line, read a byte at a time so that no relayed byte is taken with it.
std::optional<int> ReadComNumber(int socket) {
  std::string line;
  while (line.size() < 16) {
    char c = 0;
    const ssize_t n = ::recv(socket, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    if (c == '\n') break;
    line += c;
  }
  if (line.rfind("COM", 0) != 0) return std::nullopt;
  try {
    return std::stoi(line.substr(3));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool SendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Links dosdevices/com<n> to the terminal; the link goes with this object unless a newer
// terminal took the name over.
class DosDeviceLink {
 public:
  DosDeviceLink(const std::filesystem::path& dosdevices, int com, std::string device)
      : link_(dosdevices / ("com" + std::to_string(com))), device_(std::move(device)) {
    std::error_code ec;
    std::filesystem::remove(link_, ec);
    std::filesystem::create_symlink(device_, link_);
  }
  ~DosDeviceLink() {
    std::error_code ec;
    if (std::filesystem::read_symlink(link_, ec) == device_) std::filesystem::remove(link_, ec);
  }
  DosDeviceLink(const DosDeviceLink&) = delete;
  DosDeviceLink& operator=(const DosDeviceLink&) = delete;

 private:
  std::filesystem::path link_;
  std::string device_;
};

// Each direction in a thread of its own, so that a side that does not read holds up only the
// bytes meant for it, as on a terminal: the modem's queue fills and the writer waits.
void Relay(int socket, sim::PtyPeer& peer) {
  std::atomic<bool> done{false};
  std::thread toTerminal([&] {
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      try {
        peer.Send(std::string_view(chunk, static_cast<std::size_t>(n)));
      } catch (const std::system_error&) {
        // The port's user took nothing for seconds: the connection ends, so that the client's
        // send fails as the POSIX peer's does, rather than trickling on.
        break;
      }
    }
    done = true;
  });
  while (!done) {
    pollfd p{peer.MasterFd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, 50);
    if (ready > 0 && (p.revents & POLLIN) && !SendAll(socket, peer.ReadFor(0ms))) break;
  }
  ::shutdown(socket, SHUT_RD);  // ends the other direction when the client is gone
  toTerminal.join();
}

}  // namespace

void ServeConnection(int socket, const std::filesystem::path& dosdevices) {
  sim::UniqueFd own(socket);
  const std::optional<int> com = ReadComNumber(socket);
  if (!com) return;
  try {
    sim::PtyPeer peer({}, *com);
    const DosDeviceLink link(dosdevices, *com, peer.DevicePath());
    if (!SendAll(socket, "ok\n")) return;
    Relay(socket, peer);
    // The client waits for this connection's end to know the terminal is gone.
    peer.Vanish();
  } catch (const std::exception& e) {
    SendAll(socket, std::string("error ") + e.what() + "\n");
  }
}

}  // namespace zqv::relay
