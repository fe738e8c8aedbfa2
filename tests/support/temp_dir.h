#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace zqv::testing_support {

// A new folder of this process's own under the system's temporary folder, named after `prefix`.
// A name that exists already is passed over, so no other process shares the folder.
inline std::filesystem::path MakeTempDir(const std::string& prefix) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> letter(0, sizeof kLetters - 2);
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + "-";
    for (int i = 0; i < 8; ++i) name += kLetters[letter(random)];
    if (std::filesystem::create_directory(base / name)) return base / name;
  }
  throw std::system_error(std::make_error_code(std::errc::file_exists), "MakeTempDir");
}

// A private folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "zqv-test") : path_(MakeTempDir(prefix)) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zqv::testing_support
