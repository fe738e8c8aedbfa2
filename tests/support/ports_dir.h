#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace zqv::testing_support {

// A private ports directory for this test process, made once and named in ZQV_PORTS, so that
// tests run in parallel and never touch real ports.
inline const std::filesystem::path& PrivatePortsDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path path = MakeTempDir("zqv-ports");
    setenv("ZQV_PORTS", path.c_str(), 1);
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
