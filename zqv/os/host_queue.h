#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "zqv/os/message_queue.h"

namespace zqv {

struct TNoticeTarget;

// The wake-up signal of a host queue, of the platform's own. Defined by the backend.
class THostWake;

// The notices waiting for one host thread. Its wake-up signal is raised exactly while the queue
// holds something.
class THostQueue {
 public:
  // The backend's, as they make and free the wake-up signal.
  THostQueue();
  ~THostQueue();
  THostQueue(const THostQueue&) = delete;
  THostQueue& operator=(const THostQueue&) = delete;

  void Post(std::shared_ptr<TNoticeTarget> target, TMessage message);
  bool Take(std::shared_ptr<TNoticeTarget>& target, TMessage& message);

  const THostWake& Wake() const { return *wake_; }

  // Whether ProcessMessages runs on this queue now, further down the host thread's stack. Host
  // thread only.
  bool Running() const { return running_ > 0; }
  // Held by ProcessMessages while it runs the notices.
  class TRunning {
   public:
    explicit TRunning(THostQueue& queue) : queue_(queue) { ++queue_.running_; }
    ~TRunning() { --queue_.running_; }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

   private:
    THostQueue& queue_;
  };

 private:
  struct Notice {
    std::shared_ptr<TNoticeTarget> target;
    TMessage message;
  };
  // The backend's: raised as the queue stops being empty, lowered as it empties.
  void Raise();
  void Lower();

  // First, so that it goes last: the notices never outlive it.
  std::unique_ptr<THostWake> wake_;
  std::mutex mutex_;
  std::deque<Notice> notices_;
  int running_ = 0;  // host thread only
};

// The queue of the calling host thread, made on its first use; the thread alone owns it, and
// it goes as the thread ends. Defined by the backend, which keeps it for the thread.
const std::shared_ptr<THostQueue>& CurrentHostQueue();

}  // namespace zqv
