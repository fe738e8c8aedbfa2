#pragma once

#include <sys/resource.h>

#include <csignal>
#include <stdexcept>

namespace zqv::testing_support {

// A nearly full disk, as this process's file-size limit stands in for it (root ignores a
// read-only folder): a write past `bytes` fails with EFBIG instead of raising SIGXFSZ. The
// limit holds for every thread until Lift() or the end of the scope; a test lifts it before it
// reports, so that the report itself can be written.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : oldSignal_(std::signal(SIGXFSZ, SIG_IGN)) {
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) {
      std::signal(SIGXFSZ, oldSignal_);
      throw std::runtime_error("getrlimit(RLIMIT_FSIZE) failed");
    }
    const rlimit small{bytes, old_.rlim_max};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
      std::signal(SIGXFSZ, oldSignal_);
      throw std::runtime_error("setrlimit(RLIMIT_FSIZE) failed");
    }
  }
  ~FileSizeLimit() { Lift(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  void Lift() {
    if (lifted_) return;
    lifted_ = true;
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSignal_);
  }

 private:
  using Handler = void (*)(int);
  Handler oldSignal_;
  rlimit old_{};
  bool lifted_ = false;
};

}  // namespace zqv::testing_support
