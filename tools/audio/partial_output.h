#pragma once

#include <string>

namespace zqv::audio {

// Removes an output file again unless the work that writes it finished.
class TPartialOutput {
 public:
  explicit TPartialOutput(std::string path) : path_(std::move(path)) {}
  ~TPartialOutput();
  TPartialOutput(const TPartialOutput&) = delete;
  TPartialOutput& operator=(const TPartialOutput&) = delete;

  void Keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};

}  // namespace zqv::audio
