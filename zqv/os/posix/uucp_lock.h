#pragma once

#include <filesystem>

namespace zqv::posix {

// A UUCP lock file for one device, as other modem programs on Linux keep them: LCK..name in the
// lock directory, holding the owner's PID. Removed when released or destroyed.
class UucpLock {
 public:
  UucpLock() = default;
  ~UucpLock() { Release(); }
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

  // False when a live process holds the device's lock. A directory where no lock can be made
  // leaves the device unlocked rather than unopenable.
  bool Take(const std::filesystem::path& directory, const std::filesystem::path& device);
  void Release();

 private:
  std::filesystem::path file_;
};

}  // namespace zqv::posix
