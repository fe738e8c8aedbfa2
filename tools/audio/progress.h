#pragma once

#include <cstdint>
#include <string>

namespace zqv::audio {

// A "label: NN%" line on stderr for long inputs, redrawn in place; only on a terminal.
class TProgress {
 public:
  // total and longEnough in the same unit (frames); shorter inputs show nothing.
  TProgress(std::string label, std::int64_t total, std::int64_t longEnough);
  ~TProgress();
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  void Advance(std::int64_t done);

 private:
  std::string label_;
  std::int64_t total_;
  std::int64_t done_ = 0;
  int shown_ = -1;
  bool enabled_;
};

}  // namespace zqv::audio
