#include "tools/audio/sound_file.h"

namespace zqv::audio {
namespace {

// libsndfile's message without its "System error : " prefix and final full stop.
std::string Reason(SNDFILE* file) {
  std::string text = sf_strerror(file);
  const std::string prefix = "System error : ";
  if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

TSoundFile::TSoundFile(std::string path, SNDFILE* file, const SF_INFO& info)
    : path_(std::move(path)), file_(file), info_(info) {}

TSoundFile TSoundFile::OpenRead(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    const std::string reason = Reason(nullptr);
    throw TSoundOpenError(path + ": cannot be read as audio: " + reason, reason);
  }
  return TSoundFile(path, file, info);
}

TSoundFile TSoundFile::OpenWrite(const std::string& path, const SF_INFO& format,
                                 const std::string& name) {
  SF_INFO info = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    const std::string reason = Reason(nullptr);
    throw TSoundOpenError(name + ": cannot be written: " + reason, reason);
  }
  return TSoundFile(name, file, info);
}

void TSoundFile::CheckRead(sf_count_t got) {
  if (got < 0 || sf_error(file_.get()) != SF_ERR_NO_ERROR) {
    throw TToolError(path_ + ": read error: " + Reason(file_.get()));
  }
}

sf_count_t TSoundFile::ReadFrames(float* frames, sf_count_t count) {
  const sf_count_t got = sf_readf_float(file_.get(), frames, count);
  CheckRead(got);
  return got;
}

sf_count_t TSoundFile::ReadFrames(short* frames, sf_count_t count) {
  const sf_count_t got = sf_readf_short(file_.get(), frames, count);
  CheckRead(got);
  return got;
}

// The GSM encoder returns the full count even when the disk is full; only the error state
// tells.
void TSoundFile::CheckWrite(bool whole) {
  if (!whole || sf_error(file_.get()) != SF_ERR_NO_ERROR) {
    throw TToolError(path_ + ": write error: " + Reason(file_.get()));
  }
}

void TSoundFile::WriteFrames(const float* frames, sf_count_t count) {
  CheckWrite(sf_writef_float(file_.get(), frames, count) == count);
}

void TSoundFile::WriteFrames(const short* frames, sf_count_t count) {
  CheckWrite(sf_writef_short(file_.get(), frames, count) == count);
}

void TSoundFile::Close() {
  if (sf_close(file_.release()) != 0) throw TToolError(path_ + ": cannot be completed");
}

void TSoundFile::SetClipping(bool on) {
  sf_command(file_.get(), SFC_SET_CLIPPING, nullptr, on ? SF_TRUE : SF_FALSE);
}

}  // namespace zqv::audio
