#include "bench/link/pty_io.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace zqv::bench {

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::filesystem::path MakePortsDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zqv-bench-XXXXXX").string();
  const char* dir = mkdtemp(pattern.data());
  setenv("ZQV_PORTS", dir, 1);
  return dir;
}

std::string Stuffed(const std::string& data) {
  std::string out;
  out.reserve(data.size() + data.size() / 8 + 2);
  for (char c : data) {
    out.push_back(c);
    if (c == '\x10') out.push_back(c);
  }
  return out + "\x10\x03";
}

sim::UniqueFd OpenTerminal(const std::filesystem::path& device) {
  sim::UniqueFd fd(open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
  if (!fd.Valid()) throw std::runtime_error("cannot open the terminal");
  return fd;
}

std::size_t Drain(int fd, std::size_t count) {
  std::vector<char> buf(65536);
  std::size_t got = 0;
  while (got < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    const ssize_t n = read(fd, buf.data(), buf.size());
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  return got;
}

void WriteAll(int fd, const std::string& bytes, std::size_t piece) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + off, std::min(piece, bytes.size() - off));
    if (n > 0) {
      off += static_cast<std::size_t>(n);
    } else {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 5000) <= 0) return;
    }
  }
}

void NameThread(const char* name) {
  pthread_setname_np(pthread_self(), name);
}

}  // namespace zqv::bench
