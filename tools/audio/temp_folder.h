#pragma once

#include <filesystem>
#include <string>

namespace zqv::audio {

// A fresh private folder under the system's temporary folder, removed with what it holds.
class TempFolder {
 public:
  // std::system_error when no folder can be made.
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zqv::audio
