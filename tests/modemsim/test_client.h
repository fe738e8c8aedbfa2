#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zqv::sim::testing {

// A plain serial client on the pseudo-terminal's slave, as any program would open its port.
class TestClient {
 public:
  explicit TestClient(const std::string& device) { Open(device); }
  ~TestClient() { Close(); }
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  bool Open(const std::string& device) {
    Close();
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B38400);
    ::tcsetattr(fd_, TCSANOW, &tio);
    buffer_.clear();
    return true;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int Fd() const { return fd_; }

  // Writes everything; false when the port refused it (modem gone, or not taken in time).
  bool Write(std::string_view bytes, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, Left(deadline)) <= 0) return false;
    }
    return true;
  }

  // What an earlier read took in past what it returned, if anything (so that bytes come out in
  // the order they arrived); else one read of what is waiting, after waiting for readiness
  // until the deadline. Empty on timeout; nullopt when the port reports hang-up or an error.
  std::optional<std::string> ReadSome(std::chrono::milliseconds limit) {
    if (!buffer_.empty()) return std::exchange(buffer_, {});
    return ReadPort(limit);
  }

  // Everything up to and including `pattern`; the rest stays for the next call.
  std::optional<std::string> ReadUntil(std::string_view pattern,
                                       std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto at = buffer_.find(pattern);
      if (at != std::string::npos) {
        std::string out = buffer_.substr(0, at + pattern.size());
        buffer_.erase(0, at + pattern.size());
        return out;
      }
      const int left = Left(deadline);
      if (left == 0) return std::nullopt;
      auto got = ReadPort(std::chrono::milliseconds(left));
      if (!got) return std::nullopt;
      buffer_ += *got;
    }
  }

  // Exactly n bytes, or nullopt.
  std::optional<std::string> ReadExactly(
      std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (buffer_.size() < n) {
      const int left = Left(deadline);
      if (left == 0) return std::nullopt;
      auto got = ReadPort(std::chrono::milliseconds(left));
      if (!got) return std::nullopt;
      buffer_ += *got;
    }
    std::string out = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return out;
  }

  // The successive reads of an answer that comes in pieces, until `total` bytes came or a read
  // found nothing within the limit.
  std::vector<std::string> ReadPieces(std::size_t total,
                                      std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    std::vector<std::string> pieces;
    for (std::size_t got = 0; got < total;) {
      auto piece = ReadSome(limit);
      if (!piece || piece->empty()) break;
      got += piece->size();
      pieces.push_back(*piece);
    }
    return pieces;
  }

  // What arrives within the duration, with what was buffered.
  std::string ReadFor(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (int left = Left(deadline); left > 0; left = Left(deadline)) {
      auto got = ReadPort(std::chrono::milliseconds(left));
      if (!got) break;
      buffer_ += *got;
    }
    std::string out;
    out.swap(buffer_);
    return out;
  }

 private:
  static int Left(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

  std::optional<std::string> ReadPort(std::chrono::milliseconds limit) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(limit.count()));
    if (ready == 0) return std::string();
    char chunk[4096];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) return std::string(chunk, static_cast<std::size_t>(n));
    if (n < 0 && errno == EAGAIN) return std::string();
    return std::nullopt;
  }

  int fd_ = -1;
  std::string buffer_;
};

}  // namespace zqv::sim::testing
