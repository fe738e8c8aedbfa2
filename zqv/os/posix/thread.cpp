#include "zqv/os/thread.h"

#include <pthread.h>
#include <sched.h>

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
  if (!name_.empty()) pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  if (priority_ == TThreadPriority::TimeCritical) {
    // Round-robin at the lowest real-time level: above every normal thread, and a runaway
    // thread still leaves the kernel's real-time throttling to the rest of the system.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);  // EPERM: stay normal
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
