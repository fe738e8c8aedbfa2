#include <pthread.h>
#include <sched.h>

#include "zqv/os/thread_start.h"

namespace zqv::thread_start {

void NameCurrentThread(const std::string& name) {
  pthread_setname_np(pthread_self(), name.c_str());
}

void RaiseCurrentThreadPriority() {
  // Round-robin at the lowest real-time level: above every normal thread, and a runaway
  // thread still leaves the kernel's real-time throttling to the rest of the system.
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_RR);
  pthread_setschedparam(pthread_self(), SCHED_RR, &param);  // EPERM: stay normal
}

}  // namespace zqv::thread_start
