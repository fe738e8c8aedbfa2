#pragma once

#include <string>

namespace zqv::audio {

// An output file written under a temporary name in its folder and renamed over the real one
// only when the work is done: a run that fails, even on a full disk, leaves OUT as it was.
class TStagedOutput {
 public:
  // TToolError when the folder takes no new file.
  explicit TStagedOutput(std::string path);
  // Removes the temporary file unless Commit ran.
  ~TStagedOutput();
  TStagedOutput(const TStagedOutput&) = delete;
  TStagedOutput& operator=(const TStagedOutput&) = delete;

  // Where to write; the name to show is Target().
  const std::string& Path() const { return staged_; }
  const std::string& Target() const { return target_; }
  // Puts the written file in place of the target; TToolError when that fails.
  void Commit();

 private:
  std::string target_;
  std::string staged_;
  bool committed_ = false;
};

}  // namespace zqv::audio
