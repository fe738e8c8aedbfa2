#pragma once

#include <sched.h>
#include <sys/types.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace zqv::testing_support {

// Keeps every thread of this process, those that exist and those made meanwhile, on one CPU
// for its life, then gives them back the CPUs they had. On one CPU a thread that wakes another
// is often preempted at once, which lays bare races that many cores hide.
class OneCpu {
 public:
  OneCpu() {
    ok_ = sched_getaffinity(0, sizeof before_, &before_) == 0;
    if (!ok_) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    ok_ = ApplyToAllThreads(one);
  }
  ~OneCpu() {
    if (ok_) ApplyToAllThreads(before_);
  }
  OneCpu(const OneCpu&) = delete;
  OneCpu& operator=(const OneCpu&) = delete;

  // False when the threads could not be pinned.
  bool Pinned() const { return ok_; }

 private:
  static bool ApplyToAllThreads(const cpu_set_t& set) {
    // The calling thread first: threads it makes from now on inherit its set.
    if (sched_setaffinity(0, sizeof set, &set) != 0) return false;
    std::error_code ec;
    bool all = true;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
      const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
      // A thread that ended since the folder was read is no failure.
      if (sched_setaffinity(tid, sizeof set, &set) != 0 && errno != ESRCH) all = false;
    }
    return all && !ec;
  }

  cpu_set_t before_{};
  bool ok_ = false;
};

}  // namespace zqv::testing_support
