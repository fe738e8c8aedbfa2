// zqv-pty-relay DOSDEVICES: listens on a loopback TCP port, prints its number on the first line
// of its output, and serves each connection with a pseudo-terminal of its own (see
// relay_session.h) until it is ended by a signal.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "modemsim/transport/unique_fd.h"
#include "tests/windows/pty_relay/relay_session.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zqv-pty-relay DOSDEVICES\n");
    return 2;
  }
  const std::filesystem::path dosdevices = argv[1];
  zqv::sim::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (!listener.Valid() ||
      ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.Get(), 8) != 0 ||
      ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("zqv-pty-relay: listen");
    return 1;
  }
  std::printf("%d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  for (;;) {
    const int connection = ::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      std::perror("zqv-pty-relay: accept");
      return 1;
    }
    const int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A small queue towards the client, so that a client that reads nothing soon holds up the
    // terminal's writer, as a modem's full queue does.
    const int queue = 4096;
    ::setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &queue, sizeof queue);
    std::thread(zqv::relay::ServeConnection, connection, dosdevices).detach();
  }
}
