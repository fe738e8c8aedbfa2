#include "zqv/os/notice_window.h"

#include <windows.h>

#include <atomic>

#include "zqv/os/host_queue.h"
#include "zqv/os/win32/handle.h"
#include "zqv/os/win32/message_queue_handle.h"
#include "zqv/os/win32/thread_owned.h"

namespace zqv {

namespace {

constexpr UINT kNoticesWaiting = WM_APP + 0x5A;
constexpr wchar_t kWindowClass[] = L"ZqvNoticeWindow";

void NoticesWaiting(HWND window);

LRESULT CALLBACK NoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kNoticesWaiting) {
    NoticesWaiting(window);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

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

// An event signalled while its queue holds something, and a window that gets a message when
// the queue stops being empty, so a host's own message loop runs the notices as well as
// ProcessMessages does. One such message waits at a time: a console host never takes them, and
// a thread's queue of window messages is limited.
class THostWake {
 public:
  THostWake() {
    if (window.Get() != nullptr) {
      SetWindowLongPtrW(window.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
  }
  THostWake(const THostWake&) = delete;
  THostWake& operator=(const THostWake&) = delete;

  win32::Handle event = win32::MakeEvent(true);
  TMessageWindow window;
  std::atomic<bool> messagePosted{false};
};

namespace {

void NoticesWaiting(HWND window) {
  auto* wake = reinterpret_cast<THostWake*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (wake == nullptr) return;
  // Cleared first: a notice posted once the run below has emptied the queue sends a new one.
  wake->messagePosted = false;
  // Reached from a message loop that a notice's handler runs: the notices waiting are left to
  // the run in progress, so that none runs inside another.
  const std::shared_ptr<THostQueue>& queue = CurrentHostQueue();
  if (!queue->Running()) ProcessMessages();
}

struct TThreadHostQueue {
  std::shared_ptr<THostQueue> queue = std::make_shared<THostQueue>();
};

}  // namespace

const std::shared_ptr<THostQueue>& CurrentHostQueue() {
  return win32::ThreadOwned<TThreadHostQueue>::Get().queue;
}

THostQueue::THostQueue() : wake_(std::make_unique<THostWake>()) {}
THostQueue::~THostQueue() = default;

void THostQueue::Raise() {
  SetEvent(wake_->event.Get());
  if (wake_->messagePosted.exchange(true)) return;
  if (!PostMessageW(wake_->window.Get(), kNoticesWaiting, 0, 0)) wake_->messagePosted = false;
}

void THostQueue::Lower() {
  ResetEvent(wake_->event.Get());
}

bool WaitMessage(std::int32_t timeoutMs) {
  const DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  return WaitForSingleObject(MessageQueueHandle(), limit) == WAIT_OBJECT_0;
}

NativeWaitable MessageQueueWaitable() {
  return NativeWaitable(reinterpret_cast<std::intptr_t>(MessageQueueHandle()));
}

HANDLE MessageQueueHandle() {
  return CurrentHostQueue()->Wake().event.Get();
}

}  // namespace zqv
