#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "zqv/os/message_queue.h"
#include "zqv/os/native_waitable.h"

namespace zqv {

struct TNoticeTarget;

// A handle to a notice window that any thread may post to. Posting to a window that has gone
// fails quietly.
class TNoticeWindowHandle {
 public:
  TNoticeWindowHandle() = default;
  bool Post(TMessage message) const;
  explicit operator bool() const { return !target_.expired(); }

 private:
  friend class TNoticeWindow;
  explicit TNoticeWindowHandle(std::weak_ptr<TNoticeTarget> target) : target_(std::move(target)) {}
  std::weak_ptr<TNoticeTarget> target_;
};

// The hidden window of a component: created on the host thread; notices posted to it run its
// handler on that thread, in posting order, when the thread pumps (ProcessMessages).
class TNoticeWindow {
 public:
  using THandler = std::function<void(TMessage&)>;
  explicit TNoticeWindow(THandler handler);
  ~TNoticeWindow();
  TNoticeWindow(const TNoticeWindow&) = delete;
  TNoticeWindow& operator=(const TNoticeWindow&) = delete;

  TNoticeWindowHandle Handle() const;

 private:
  std::shared_ptr<TNoticeTarget> target_;
};

// The host message pump of the calling thread.
// Runs every notice waiting for this thread; returns how many ran.
int ProcessMessages();
// Blocks until a notice waits for this thread (true) or timeoutMs runs out (false);
// a negative limit waits without end.
bool WaitMessage(std::int32_t timeoutMs);
// Ready while notices wait for this thread (for GUI event loops).
NativeWaitable MessageQueueWaitable();

}  // namespace zqv
