#include "tests/windows/relay_peer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace zqv::testing_support {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(WSAGetLastError(), std::system_category(), what);
}

// Winsock, started once for the test process and never ended before it.
void StartWinsock() {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw std::system_error(started, std::system_category(), "WSAStartup");
}

// Waits until the socket has something to read or the deadline passed; false on timeout.
bool Readable(SOCKET s, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
  const long long us = std::max<long long>(0, left.count());
  timeval tv{static_cast<long>(us / 1000000), static_cast<long>(us % 1000000)};
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  return ::select(0, &set, nullptr, nullptr, &tv) > 0;
}

}  // namespace

RelayPeer::RelayPeer(const std::filesystem::path&, int comNumber) {
  const char* port = std::getenv("ZQV_PTY_RELAY");
  if (port == nullptr)
    throw std::runtime_error("ZQV_PTY_RELAY names no relay: run the test with run-with-relay");
  StartWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) Fail("socket");
  socket_ = s;
  // A small queue, so that bytes the test does not read hold up the port's writer soon.
  const int queue = 4096;
  ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&queue), sizeof queue);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::closesocket(s);
    socket_ = kNoSocket;
    Fail("connect to zqv-pty-relay");
  }
  const BOOL on = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  Send("COM" + std::to_string(comNumber) + "\n");
  const auto answer = ReadUntil("\n", std::chrono::seconds(10));
  if (answer != "ok\n") {
    ::closesocket(s);
    socket_ = kNoSocket;
    throw std::runtime_error("zqv-pty-relay made no terminal: " + answer.value_or("no answer"));
  }
  link_ = "COM" + std::to_string(comNumber);
}

RelayPeer::~RelayPeer() {
  Vanish();
}

void RelayPeer::Send(std::string_view bytes) {
  while (!bytes.empty() && socket_ != kNoSocket) {
    const int n =
        ::send(static_cast<SOCKET>(socket_), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (n <= 0) Fail("send to zqv-pty-relay");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void RelayPeer::SendSplit(std::string_view bytes, const std::vector<std::size_t>& cuts,
                          std::chrono::milliseconds gap) {
  std::vector<std::size_t> at(cuts);
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  std::size_t from = 0;
  for (const std::size_t cut : at) {
    if (cut <= from || cut >= bytes.size()) continue;
    Send(bytes.substr(from, cut - from));
    std::this_thread::sleep_for(gap);
    from = cut;
  }
  Send(bytes.substr(from));
}

void RelayPeer::SendBytewise(std::string_view bytes, std::chrono::milliseconds gap) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(gap);
    Send(bytes.substr(i, 1));
  }
}

bool RelayPeer::Fill(Clock::time_point deadline) {
  if (socket_ == kNoSocket) return false;
  const SOCKET s = static_cast<SOCKET>(socket_);
  if (!Readable(s, deadline)) return false;
  char chunk[4096];
  const int n = ::recv(s, chunk, sizeof chunk, 0);
  if (n <= 0) return false;
  Buffered().append(chunk, static_cast<std::size_t>(n));
  return true;
}

void RelayPeer::Vanish() {
  if (socket_ == kNoSocket) return;
  const SOCKET s = static_cast<SOCKET>(std::exchange(socket_, kNoSocket));
  // The relay closes its end once the terminal and its link are gone.
  ::shutdown(s, SD_SEND);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  char chunk[4096];
  while (Readable(s, deadline) && ::recv(s, chunk, sizeof chunk, 0) > 0) {
  }
  ::closesocket(s);
  link_.clear();
}

}  // namespace zqv::testing_support
