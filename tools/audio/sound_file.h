#pragma once

#include <sndfile.h>

#include <memory>
#include <string>

#include "tools/audio/tool_error.h"

namespace zqv::audio {

// A file libsndfile cannot open; Reason is libsndfile's own words.
class TSoundOpenError : public TToolError {
 public:
  TSoundOpenError(const std::string& message, std::string reason)
      : TToolError(message), Reason(std::move(reason)) {}
  std::string Reason;
};

// An open libsndfile handle; closed when it goes.
class TSoundFile {
 public:
  // TSoundOpenError when the file cannot be opened.
  static TSoundFile OpenRead(const std::string& path);
  // Messages name the file `name`: the file it will become.
  static TSoundFile OpenWrite(const std::string& path, const SF_INFO& format,
                              const std::string& name);

  const SF_INFO& Info() const { return info_; }
  const std::string& Path() const { return path_; }

  // Whole frames read; 0 at the end. TToolError on a read error.
  sf_count_t ReadFrames(float* frames, sf_count_t count);
  sf_count_t ReadFrames(short* frames, sf_count_t count);
  // TToolError unless all frames were written.
  void WriteFrames(const float* frames, sf_count_t count);
  void WriteFrames(const short* frames, sf_count_t count);
  // Closes the file, finishing its header; TToolError when that fails.
  void Close();

  void SetClipping(bool on);

 private:
  struct TCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
  };

  TSoundFile(std::string path, SNDFILE* file, const SF_INFO& info);
  void CheckRead(sf_count_t got);
  void CheckWrite(bool whole);

  std::string path_;
  std::unique_ptr<SNDFILE, TCloser> file_;
  SF_INFO info_;
};

}  // namespace zqv::audio
