#include "zqv/os/notice_window.h"

#include <windows.h>

#include <deque>
#include <mutex>

#include "zqv/os/win32/handle.h"
#include "zqv/os/win32/message_queue_handle.h"

namespace zqv {

namespace {

constexpr UINT kNoticesWaiting = WM_APP + 0x5A;
constexpr wchar_t kWindowClass[] = L"ZqvNoticeWindow";

LRESULT CALLBACK NoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registered once for the process; the class lives as long as the module.
bool RegisterNoticeClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = NoticeWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// A message-only window of the host thread, destroyed on that thread.
class TMessageWindow {
 public:
  TMessageWindow()
      : window_(RegisterNoticeClass()
                    ? CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      GetModuleHandleW(nullptr), nullptr)
                    : nullptr) {}
  ~TMessageWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  TMessageWindow(const TMessageWindow&) = delete;
  TMessageWindow& operator=(const TMessageWindow&) = delete;
  HWND Get() const { return window_; }

 private:
  HWND window_;
};

}  // namespace

// The notices waiting for one host thread. Its event is signalled exactly while the queue holds
// something, and its window gets one message whenever the queue stops being empty, so a host's
// own message loop runs the notices as well as ProcessMessages does.
class THostQueue {
 public:
  THostQueue() : wake_(win32::MakeEvent(true)) {}
  THostQueue(const THostQueue&) = delete;
  THostQueue& operator=(const THostQueue&) = delete;

  HANDLE Event() const { return wake_.Get(); }

  void Post(std::shared_ptr<TNoticeTarget> target, TMessage message) {
    std::lock_guard guard(mutex_);
    if (notices_.empty()) {
      SetEvent(wake_.Get());
      PostMessageW(window_.Get(), kNoticesWaiting, 0, 0);
    }
    notices_.push_back({std::move(target), std::move(message)});
  }

  bool Take(std::shared_ptr<TNoticeTarget>& target, TMessage& message) {
    std::lock_guard guard(mutex_);
    if (notices_.empty()) return false;
    target = std::move(notices_.front().target);
    message = std::move(notices_.front().message);
    notices_.pop_front();
    if (notices_.empty()) ResetEvent(wake_.Get());
    return true;
  }

 private:
  struct Notice {
    std::shared_ptr<TNoticeTarget> target;
    TMessage message;
  };
  win32::Handle wake_;
  TMessageWindow window_;
  std::mutex mutex_;
  std::deque<Notice> notices_;
};

struct TNoticeTarget {
  // Weak: the queue's notices hold their targets, and the host thread alone owns its queue, so
  // a thread that ends with notices waiting frees them, its event and its window.
  std::weak_ptr<THostQueue> queue;
  TNoticeWindow::THandler handler;
  bool alive = true;  // host thread only
};

namespace {

const std::shared_ptr<THostQueue>& CurrentHostQueue() {
  thread_local std::shared_ptr<THostQueue> queue = std::make_shared<THostQueue>();
  return queue;
}

LRESULT CALLBACK NoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kNoticesWaiting) {
    ProcessMessages();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool TNoticeWindowHandle::Post(TMessage message) const {
  std::shared_ptr<TNoticeTarget> target = target_.lock();
  if (!target) return false;
  std::shared_ptr<THostQueue> queue = target->queue.lock();
  if (!queue) return false;  // its host thread has ended
  queue->Post(std::move(target), std::move(message));
  return true;
}

TNoticeWindow::TNoticeWindow(THandler handler)
    : target_(std::make_shared<TNoticeTarget>(
          TNoticeTarget{CurrentHostQueue(), std::move(handler), true})) {}

TNoticeWindow::~TNoticeWindow() {
  target_->alive = false;
}

TNoticeWindowHandle TNoticeWindow::Handle() const {
  return TNoticeWindowHandle(target_);
}

int ProcessMessages() {
  const std::shared_ptr<THostQueue> queue = CurrentHostQueue();
  int count = 0;
  std::shared_ptr<TNoticeTarget> target;
  TMessage message;
  while (queue->Take(target, message)) {
    // A notice for a window that has gone since it was posted is dropped.
    if (target->alive && target->handler) {
      target->handler(message);
      ++count;
    }
    target.reset();
  }
  return count;
}

bool WaitMessage(std::int32_t timeoutMs) {
  const DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  return WaitForSingleObject(CurrentHostQueue()->Event(), limit) == WAIT_OBJECT_0;
}

NativeWaitable MessageQueueWaitable() {
  return NativeWaitable(reinterpret_cast<std::intptr_t>(CurrentHostQueue()->Event()));
}

HANDLE MessageQueueHandle() {
  return CurrentHostQueue()->Event();
}

}  // namespace zqv
