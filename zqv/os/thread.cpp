#include "zqv/os/thread.h"

#include "zqv/os/thread_start.h"

namespace zqv {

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
  if (!name_.empty()) thread_start::NameCurrentThread(name_.substr(0, 15));
  if (priority_ == TThreadPriority::TimeCritical) thread_start::RaiseCurrentThreadPriority();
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
