#pragma once

#include <filesystem>
#include <string>

#include "tests/support/set_env.h"
#include "tests/support/temp_dir.h"

namespace zqv::testing_support {

// A private ports directory for this test process, made once and named in ZQV_PORTS, so that
// tests run in parallel and never touch real ports. It goes, with all in it, when the process
// ends.
inline const std::filesystem::path& PrivatePortsDir() {
  struct Named {
    Named() { SetEnv("ZQV_PORTS", dir.Path().string()); }
    TempDir dir{"zqv-ports"};
  };
  static const Named ports;
  return ports.dir.Path();
}

// A private folder for files a test makes, with a trailing '/': tests running at once in other
// processes never share a file name.
inline std::string PrivateFilesDir() {
  const std::filesystem::path dir = PrivatePortsDir() / "files";
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

// A private lock directory for UUCP lock files.
inline std::filesystem::path PrivateLockDir() {
  const std::filesystem::path dir = PrivatePortsDir() / "locks";
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace zqv::testing_support
