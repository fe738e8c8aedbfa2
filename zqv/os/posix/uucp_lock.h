#pragma once

#include <filesystem>

#include "zqv/os/posix/unique_fd.h"

namespace zqv {

// A UUCP lock file, LCK..<device>, as modem programs on Linux keep them: the owner's PID in ASCII
// (ten characters and a newline) or as a binary int. Ours is also flock'ed while held, so that
// another port of this process tells it from one left by an earlier process of the same PID.
class TUucpLock {
 public:
  // How long an empty lock file is taken to be one its owner is still writing.
  static constexpr int kFreshEmptySeconds = 5;

  enum class TResult { Taken, HeldByOther, NoLockDirectory };

  // The lock another program holds, as the last Take that found it HeldByOther read it.
  struct THolder {
    long pid = 0;  // 0: its owner has not written its PID yet
    std::filesystem::path file;
  };

  TUucpLock() = default;
  ~TUucpLock() { Release(); }
  TUucpLock(const TUucpLock&) = delete;
  TUucpLock& operator=(const TUucpLock&) = delete;

  // Takes the lock of `device` (a path under /dev) in `directory`, removing a stale one.
  // NoLockDirectory: the directory cannot hold locks, so there is nothing to honour or make.
  TResult Take(const std::filesystem::path& directory, const std::filesystem::path& device);
  void Release();
  const THolder& Holder() const { return holder_; }

 private:
  THolder holder_;
  std::filesystem::path file_;
  posix::UniqueFd fd_;
};

}  // namespace zqv
