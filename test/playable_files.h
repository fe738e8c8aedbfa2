#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zqv::audio {
class TempFolder;
}

// A play's file list as the component can play it: each file that is ordinary audio (WAV,
// FLAC, Ogg ... that libsndfile reads) converted to a GSM 6.10 WAV in a private folder, as the
// command-line tool converts it; voice data and every other name left as given. The folder
// and its files go with this object, so it must live until the component has loaded them.
class TPlayableFiles {
 public:
  // zqv::audio::TToolError when an audio file cannot be converted.
  explicit TPlayableFiles(const std::string& files);
  ~TPlayableFiles();
  TPlayableFiles(const TPlayableFiles&) = delete;
  TPlayableFiles& operator=(const TPlayableFiles&) = delete;

  const std::string& List() const { return list_; }
  // The names given of the files that were converted.
  const std::vector<std::string>& Converted() const { return converted_; }

 private:
  std::unique_ptr<zqv::audio::TempFolder> folder_;
  std::string list_;
  std::vector<std::string> converted_;
};
