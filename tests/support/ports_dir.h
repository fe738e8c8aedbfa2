#pragma once

#include <filesystem>
#include <string>

#include "tests/support/set_env.h"
#include "tests/support/temp_dir.h"

namespace zqv::testing_support {

// A private ports directory for this test process, made once and named in ZQV_PORTS, so that
// tests run in parallel and never touch real ports.
inline const std::filesystem::path& PrivatePortsDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path path = MakeTempDir("zqv-ports");
    SetEnv("ZQV_PORTS", path.string());
    return path;
  }();
  return dir;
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
