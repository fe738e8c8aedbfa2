#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zqv::testing_support {

// The names in a folder, sorted, so that a test compares them whatever order the system lists.
inline std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zqv::testing_support
