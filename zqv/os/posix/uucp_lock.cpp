#include "zqv/os/posix/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zqv/os/posix/uucp_lock_pid.h"

namespace zqv {
namespace {

std::optional<long> PidIn(int fd) {
  char text[64];
  const ssize_t n = pread(fd, text, sizeof text, 0);
  if (n <= 0) return std::nullopt;
  return UucpLockPid(std::string_view(text, static_cast<std::size_t>(n)));
}

// Whether the lock behind `fd` still has an owner. The caller holds its flock, so no port of
// this process holds it: one naming this process is left by an earlier holder of the PID.
bool IsHeld(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return true;
  char text[64];
  const ssize_t n = pread(fd, text, sizeof text, 0);
  if (n < 0) return true;
  if (n == 0) {
    // Its owner may have made it and not yet written its PID.
    const std::time_t age = std::time(nullptr) - st.st_mtim.tv_sec;
    return age < TUucpLock::kFreshEmptySeconds && age > -TUucpLock::kFreshEmptySeconds;
  }
  const auto pid = UucpLockPid(std::string_view(text, static_cast<std::size_t>(n)));
  if (!pid) return false;
  if (*pid == static_cast<long>(getpid())) return false;
  return kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM;
}

// Removes a stale lock and returns nothing; otherwise the PID its owner wrote (0: not yet). The
// file is checked and removed under its flock, so a lock another ZQV has just made in its place
// is never the one removed.
std::optional<long> RemoveIfStale(const std::filesystem::path& file) {
  const posix::UniqueFd owned(open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  const int fd = owned.Get();
  // Gone meanwhile: try again. One that cannot be read is held by someone.
  if (fd < 0) return errno == ENOENT ? std::nullopt : std::optional<long>(0);
  bool removed = false;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && !IsHeld(fd)) {
    struct stat held {
    }, named{};
    removed = fstat(fd, &held) == 0 && lstat(file.c_str(), &named) == 0 &&
              held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
              unlink(file.c_str()) == 0;
  }
  return removed ? std::nullopt : std::optional(PidIn(fd).value_or(0));
}

}  // namespace

TUucpLock::TResult TUucpLock::Take(const std::filesystem::path& directory,
                                   const std::filesystem::path& device) {
  Release();
  holder_ = {};
  // /dev/ttyS0 locks as LCK..ttyS0, /dev/pts/3 as LCK..pts_3.
  std::string name = device.lexically_relative("/dev").string();
  if (name.empty() || name.compare(0, 2, "..") == 0) name = device.filename().string();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const std::filesystem::path file = directory / ("LCK.." + name);
  for (int attempt = 0; attempt < 3; ++attempt) {
    posix::UniqueFd owned(
        open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    const int fd = owned.Get();
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);
      char text[16];
      const int n = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
      if (write(fd, text, static_cast<std::size_t>(n)) != n) {
        unlink(file.c_str());
        return TResult::NoLockDirectory;
      }
      file_ = file;
      fd_ = std::move(owned);
      return TResult::Taken;
    }
    if (errno != EEXIST) return TResult::NoLockDirectory;
    if (const auto pid = RemoveIfStale(file)) {
      holder_ = {*pid, file};
      return TResult::HeldByOther;
    }
  }
  holder_ = {0, file};
  return TResult::HeldByOther;
}

void TUucpLock::Release() {
  if (!fd_.Valid()) return;
  unlink(file_.c_str());  // under our flock: nobody takes it over halfway
  fd_.Reset();
  file_.clear();
}

}  // namespace zqv
