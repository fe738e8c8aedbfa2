#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "zqv/os/event.h"
#include "zqv/os/message_queue.h"

namespace zqv {

enum class TThreadPriority { Normal, TimeCritical };

// A thread created suspended, with a posted-message queue that exists from construction, so
// nothing posted before Resume is lost. A derived class must call WaitFor() in its destructor
// (before its members go) or its owner must, since Execute may still use them.
class TThread {
 public:
  TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  virtual ~TThread();

  // Starts Execute. Calling it again does nothing.
  void Resume();
  // Time-critical tries a real-time policy and quietly keeps the normal one when not permitted.
  void SetPriority(TThreadPriority priority) { priority_ = priority; }
  // A name the system shows for the thread (at most 15 bytes), set when it starts.
  void SetName(std::string name) { name_ = std::move(name); }
  // The thread's waits spin this long before they sleep (SetWaitSpinMicroseconds), from its
  // start.
  void SetSpinMicroseconds(std::uint32_t us) { spinUs_ = us; }

  // Waits for the end of Execute; true when it ended within limitMs (kInfinite: no limit).
  // A thread never resumed counts as ended.
  bool WaitFor(std::int64_t limitMs = kInfinite);
  bool Finished() const { return finished_.IsSet(); }

  // The thread's queue; posting to it after the thread has ended fails quietly.
  const std::shared_ptr<TMessageQueue>& Queue() const { return queue_; }
  TMessageQueue& OwnQueue() { return *queue_; }

 protected:
  virtual void Execute() = 0;

 private:
  void Run();

  std::shared_ptr<TMessageQueue> queue_;
  TThreadPriority priority_ = TThreadPriority::Normal;
  std::string name_;
  std::uint32_t spinUs_ = 0;
  TEvent finished_;
  std::thread thread_;
  bool started_ = false;
};

}  // namespace zqv
