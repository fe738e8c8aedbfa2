#include "bench/fax_timing/wire_tap.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zqv::bench {

WireTap::WireTap(const std::filesystem::path& portsDir, int comNumber,
                 const std::filesystem::path& modemDevice)
    : client_(portsDir, comNumber),
      modem_(::open(modemDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
  if (!modem_.Valid())
    throw std::system_error(errno, std::generic_category(), "open " + modemDevice.string());
  termios tio{};
  ::tcgetattr(modem_.Get(), &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(modem_.Get(), TCSANOW, &tio);
  toModem_ = std::thread([this] { Relay(client_.MasterFd(), modem_.Get(), false); });
  toClient_ = std::thread([this] { Relay(modem_.Get(), client_.MasterFd(), true); });
}

WireTap::~WireTap() {
  stopping_ = true;
  toModem_.join();
  toClient_.join();
}

std::vector<WireChunk> WireTap::Chunks() const {
  std::lock_guard lock(mu_);
  return chunks_;
}

void WireTap::Clear() {
  std::lock_guard lock(mu_);
  chunks_.clear();
}

void WireTap::Relay(int from, int to, bool fromModem) {
  char buffer[4096];
  while (!stopping_) {
    pollfd p{from, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0 || (p.revents & POLLIN) == 0) {
      // A closed client side reports POLLHUP until it opens its port again.
      if (p.revents & (POLLHUP | POLLERR)) ::usleep(10000);
      continue;
    }
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    const auto at = std::chrono::steady_clock::now();
    if (n <= 0) continue;
    {
      std::lock_guard lock(mu_);
      chunks_.push_back({fromModem, at, std::string(buffer, static_cast<std::size_t>(n))});
    }
    for (ssize_t done = 0; done < n && !stopping_;) {
      const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (w > 0) {
        done += w;
      } else if (errno == EAGAIN || errno == EINTR) {
        pollfd out{to, POLLOUT, 0};
        ::poll(&out, 1, 50);
      } else {
        break;
      }
    }
  }
}

}  // namespace zqv::bench
