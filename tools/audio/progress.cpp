#include "tools/audio/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace zqv::audio {

TProgress::TProgress(std::string label, std::int64_t total, std::int64_t longEnough)
    : label_(std::move(label)),
      total_(total),
      enabled_(total >= longEnough && isatty(STDERR_FILENO) == 1) {}

TProgress::~TProgress() {
  if (enabled_ && shown_ >= 0) std::fputc('\n', stderr);
}

void TProgress::Advance(std::int64_t done) {
  done_ += done;
  if (!enabled_ || total_ <= 0) return;
  const int percent = static_cast<int>(std::min<std::int64_t>(100, done_ * 100 / total_));
  if (percent == shown_) return;
  shown_ = percent;
  std::fprintf(stderr, "\r%s: %3d%%", label_.c_str(), percent);
  std::fflush(stderr);
}

}  // namespace zqv::audio
