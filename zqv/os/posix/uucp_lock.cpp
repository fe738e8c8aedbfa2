#include "zqv/os/posix/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace zqv::posix {
namespace {

// A UUCP lock file holds the owner's PID in ASCII; a lock whose owner is gone is stale.
bool LockIsLive(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (f == nullptr) return false;
  char text[32] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  std::string_view s(text, n);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  long pid = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), pid);
  if (ec != std::errc() || pid <= 0) return false;
  // This process holds the device's flock, so a lock naming it is left from a process that had
  // the same number before.
  if (pid == static_cast<long>(getpid())) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

bool UucpLock::Take(const std::filesystem::path& directory, const std::filesystem::path& device) {
  Release();
  // /dev/ttyS0 locks as LCK..ttyS0, /dev/pts/3 as LCK..pts_3.
  std::string name = device.lexically_relative("/dev").string();
  if (name.empty() || name.compare(0, 2, "..") == 0) name = device.filename().string();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const std::filesystem::path file = directory / ("LCK.." + name);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int lock = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (lock >= 0) {
      char text[16];
      const int n = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
      const bool written = write(lock, text, static_cast<std::size_t>(n)) == n;
      close(lock);
      if (!written) {
        unlink(file.c_str());
        return true;  // an unwritable lock directory leaves the port unlocked, not unopenable
      }
      file_ = file;
      return true;
    }
    if (errno != EEXIST) return true;  // no writable lock directory: nothing to honour or make
    if (LockIsLive(file)) return false;
    unlink(file.c_str());  // stale
  }
  return false;
}

void UucpLock::Release() {
  if (file_.empty()) return;
  unlink(file_.c_str());
  file_.clear();
}

}  // namespace zqv::posix
