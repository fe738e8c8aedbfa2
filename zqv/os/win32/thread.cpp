#include "zqv/os/thread.h"

#include <windows.h>

#include <string>

namespace zqv {

namespace {

// The name a debugger and Process Explorer show; older systems without the call keep none.
void NameCurrentThread(const std::string& name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const auto set = reinterpret_cast<SetDescription>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadDescription")));
  if (set == nullptr) return;
  const std::wstring wide(name.begin(), name.end());  // names are ASCII
  set(GetCurrentThread(), wide.c_str());
}

}  // namespace

TThread::TThread() : queue_(std::make_shared<TMessageQueue>()) {}

TThread::~TThread() {
  WaitFor();
}

void TThread::Resume() {
  if (started_) return;
  started_ = true;
  thread_ = std::thread([this] { Run(); });
}

void TThread::Run() {
  if (!name_.empty()) NameCurrentThread(name_.substr(0, 15));
  if (priority_ == TThreadPriority::TimeCritical) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);  // refused: stay normal
  }
  if (spinUs_ > 0) SetWaitSpinMicroseconds(spinUs_);
  try {
    Execute();
  } catch (...) {
    // A thread body that throws ends its thread, never the program.
  }
  queue_->Close();
  finished_.Set();
}

bool TThread::WaitFor(std::int64_t limitMs) {
  if (!started_) return true;
  if (limitMs != kInfinite && !finished_.IsSet()) {
    if (WaitForObjects({&finished_}, limitMs) != 0) return false;
  }
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  return true;
}

}  // namespace zqv
