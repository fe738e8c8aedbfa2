#include "modemsim/transport/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "modemsim/transport/deadline.h"

namespace zqv::sim {
namespace {

constexpr auto kSendLimit = std::chrono::seconds(5);

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PtyPeer::PtyPeer(const std::filesystem::path& portsDir, int comNumber) {
  master_ = UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK));
  if (!master_.Valid()) Fail("posix_openpt");
  if (::grantpt(master_.Get()) != 0 || ::unlockpt(master_.Get()) != 0) Fail("grantpt/unlockpt");
  char name[128];
  if (::ptsname_r(master_.Get(), name, sizeof name) != 0) Fail("ptsname_r");
  device_ = name;
  slave_ = UniqueFd(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!slave_.Valid()) Fail("open pty slave");
  ::fcntl(master_.Get(), F_SETFD, FD_CLOEXEC);
  termios tio{};
  if (::tcgetattr(slave_.Get(), &tio) != 0) Fail("tcgetattr");
  ::cfmakeraw(&tio);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (::tcsetattr(slave_.Get(), TCSANOW, &tio) != 0) Fail("tcsetattr");
  Register(portsDir, comNumber);
}

void PtyPeer::Register(const std::filesystem::path& portsDir, int comNumber) {
  if (portsDir.empty() || !master_.Valid()) return;
  Unregister();
  std::filesystem::create_directories(portsDir);
  const auto link = portsDir / ("COM" + std::to_string(comNumber));
  std::error_code ec;
  std::filesystem::remove(link, ec);
  std::filesystem::create_symlink(device_, link);
  link_ = link;
}

PtyPeer::~PtyPeer() {
  Unregister();
}

void PtyPeer::Unregister() {
  if (link_.empty()) return;
  // A newer peer may have taken the name over: leave its link alone.
  std::error_code ec;
  if (std::filesystem::is_symlink(link_, ec) && std::filesystem::read_symlink(link_, ec) == device_)
    std::filesystem::remove(link_, ec);
  link_.clear();
}

std::string PtyPeer::DevicePath() const {
  return device_;
}

int PtyPeer::MasterFd() const {
  return master_.Get();
}

void PtyPeer::WriteAll(std::string_view bytes) {
  const auto deadline = Clock::now() + kSendLimit;
  while (!bytes.empty() && master_.Valid()) {
    const ssize_t n = ::write(master_.Get(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) Fail("write to pty master");
    const int timeout = PollTimeoutUntil(deadline);
    if (timeout == 0) {
      errno = ETIMEDOUT;
      Fail("write to pty master");
    }
    pollfd p{master_.Get(), POLLOUT, 0};
    ::poll(&p, 1, timeout);
  }
}

void PtyPeer::Send(std::string_view bytes) {
  WriteAll(bytes);
}

void PtyPeer::SendSplit(std::string_view bytes, const std::vector<std::size_t>& cuts,
                        std::chrono::milliseconds gap) {
  std::vector<std::size_t> at(cuts);
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  std::size_t from = 0;
  for (const std::size_t cut : at) {
    if (cut <= from || cut >= bytes.size()) continue;
    WriteAll(bytes.substr(from, cut - from));
    PauseUntil(Clock::now() + gap);
    from = cut;
  }
  WriteAll(bytes.substr(from));
}

void PtyPeer::SendBytewise(std::string_view bytes, std::chrono::milliseconds gap) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) PauseUntil(Clock::now() + gap);
    WriteAll(bytes.substr(i, 1));
  }
}

bool PtyPeer::Fill(Clock::time_point deadline) {
  if (!master_.Valid()) return false;
  for (;;) {
    char chunk[4096];
    const ssize_t n = ::read(master_.Get(), chunk, sizeof chunk);
    if (n > 0) {
      Buffered().append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) return false;  // no slave left: nothing more will come
    const int timeout = PollTimeoutUntil(deadline);
    if (timeout == 0) return false;
    pollfd p{master_.Get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout);
    if (ready > 0 && !(p.revents & POLLIN)) return false;  // hang-up or error without data
  }
}

void PtyPeer::Vanish() {
  // An unplugged modem takes its device name with it; the terminal's number may soon belong to
  // another terminal.
  Unregister();
  master_.Reset();
  slave_.Reset();
}

}  // namespace zqv::sim
