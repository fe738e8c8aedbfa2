#pragma once

#include <string>

#include "tools/audio/temp_folder.h"
#include "zqv/os/staged_file.h"

namespace zqv::audio {

// An output file that libsndfile writes by path, published through the library's staged file:
// libsndfile writes a scratch copy in a private temporary folder, and Commit hands it to a
// TStagedFile in the target's folder, which puts it in place whole. A run that fails, even on
// a full disk, leaves OUT as it was, and the scratch copy goes with this object.
class TStagedOutput {
 public:
  // TToolError when the target's folder takes no new file, or no scratch folder can be made.
  explicit TStagedOutput(std::string path);
  TStagedOutput(const TStagedOutput&) = delete;
  TStagedOutput& operator=(const TStagedOutput&) = delete;

  // Where to write; the name to show is Target().
  const std::string& Path() const { return scratch_; }
  const std::string& Target() const { return target_; }
  // Puts the written file in place of the target; TToolError when that fails.
  void Commit();

 private:
  std::string target_;
  TStagedFile staged_;
  TempFolder folder_;
  std::string scratch_;
};

}  // namespace zqv::audio
