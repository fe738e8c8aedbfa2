#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zqv::testing_support {

// A FIFO that nobody writes to. A reader that blocks on it for longer than a limit is let go
// (a writer opens and closes it, so the read sees its end) and Blocked() tells of it, so a
// test of a reader that hangs fails instead of hanging.
class BlockingFifo {
 public:
  explicit BlockingFifo(std::string path,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(2000))
      : path_(std::move(path)) {
    made_ = mkfifo(path_.c_str(), 0600) == 0;
    releaser_ = std::thread([this, limit] {
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, limit, [this] { return done_; })) return;
      blocked_ = true;
      lock.unlock();
      // Writers come until the reader has let go: one may open just before the reader does.
      while (!Done()) {
        const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~BlockingFifo() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    releaser_.join();
    unlink(path_.c_str());
  }
  BlockingFifo(const BlockingFifo&) = delete;
  BlockingFifo& operator=(const BlockingFifo&) = delete;

  bool Made() const { return made_; }
  // Call once the reader is done with the FIFO; true when it had to be let go.
  bool Blocked() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    std::lock_guard lock(mutex_);
    return blocked_;
  }

 private:
  bool Done() {
    std::lock_guard lock(mutex_);
    return done_;
  }

  std::string path_;
  bool made_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool blocked_ = false;
  std::thread releaser_;
};

}  // namespace zqv::testing_support
