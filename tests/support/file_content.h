#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zqv::testing_support {

// A file's bytes as they are on disk; empty when it cannot be read.
inline std::string FileContent(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace zqv::testing_support
