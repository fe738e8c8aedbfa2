#include "zqv/os/event.h"

#include <poll.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "zqv/os/clock.h"
#include "zqv/os/posix/event_fd.h"
#include "zqv/os/posix/futex.h"
#include "zqv/os/posix/wait_fd.h"
#include "zqv/os/waiter.h"

namespace zqv {

// A word the thread sleeps on, kept for the thread's life.
struct TWakeTarget {
  enum : std::uint32_t { kAwake, kNotified, kSleeping, kPolling };

  std::atomic<std::uint32_t> word{kAwake};
  // Made by the thread itself before its first wait on a descriptor; a notifier reads it only
  // after it saw kPolling, which the thread stored after making it.
  std::unique_ptr<posix::EventFd> pollWake;
};

void WakeThread(TWakeTarget& target) {
  // Only a thread that said it sleeps needs a system call to wake.
  switch (target.word.exchange(TWakeTarget::kNotified)) {
    case TWakeTarget::kSleeping:
      posix::FutexWakeOne(target.word);
      break;
    case TWakeTarget::kPolling:
      target.pollWake->Signal();
      break;
    default:
      break;
  }
}

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as the futex deadline

const std::shared_ptr<TWakeTarget>& CurrentTarget() {
  thread_local const std::shared_ptr<TWakeTarget> target = std::make_shared<TWakeTarget>();
  return target;
}

// Clears what an earlier notice left, then: the lowest index of a ready object, or -1. A
// notice from now on is not lost: its object became ready after this look or during it.
std::int32_t ArmAndLook(const TWaiter& waiter) {
  waiter.Target().word.store(TWakeTarget::kAwake);
  return waiter.ReadyIndex();
}

// True when the thread may block now: no notice came since ArmAndLook.
bool Sleep(const TWaiter& waiter, std::uint32_t how) {
  std::uint32_t expected = TWakeTarget::kAwake;
  return waiter.Target().word.compare_exchange_strong(expected, how);
}

// Microseconds this thread's waits spin before they sleep; 0: none.
thread_local std::uint32_t spinUs = 0;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield" ::: "memory");
#else
  std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

// The calling thread may run on one CPU only (its affinity, or the machine).
bool OnOneCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) <= 1) return true;
  return std::thread::hardware_concurrency() <= 1;
}

// When this wait's spin ends: spinUs from now, or its deadline if that comes first.
Clock::time_point SpinEnd(bool limited, Clock::time_point deadline) {
  const Clock::time_point end = Clock::now() + std::chrono::microseconds(spinUs);
  return limited ? std::min(end, deadline) : end;
}

timespec ToTimespec(Clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
  return timespec{static_cast<time_t>(ns.count() / 1000000000),
                  static_cast<long>(ns.count() % 1000000000)};
}

// Busy-waits until a notice reaches this thread's word (true) or the spin ends (false).
bool SpinForNotice(const TWakeTarget& target, Clock::time_point end) {
  for (;;) {
    if (target.word.load(std::memory_order_acquire) != TWakeTarget::kAwake) return true;
    if (Clock::now() >= end) return false;
    CpuRelax();
  }
}

std::int32_t WaitOn(TWaitObjects objects, std::int64_t limitMs) {
  if (objects.empty() && limitMs == kInfinite) return kWaitFailed;
  const bool limited = limitMs != kInfinite;
  const Clock::time_point deadline =
      limited ? Clock::now() + std::chrono::milliseconds(RealMs(limitMs)) : Clock::time_point();
  const timespec until = ToTimespec(deadline);
  TWaiter waiter(objects, CurrentTarget());
  // One spin a wait, before its first sleep.
  bool spin = spinUs > 0;
  for (;;) {
    if (const std::int32_t index = ArmAndLook(waiter); index >= 0) return index;
    if (limited && Clock::now() >= deadline) return kWaitTimeout;
    if (spin) {
      spin = false;
      if (SpinForNotice(waiter.Target(), SpinEnd(limited, deadline))) continue;
    }
    if (!Sleep(waiter, TWakeTarget::kSleeping)) continue;
    posix::FutexWait(waiter.Target().word, TWakeTarget::kSleeping, limited ? &until : nullptr);
  }
}

}  // namespace

std::int32_t WaitForObjects(std::initializer_list<const TWaitable*> objects, std::int64_t limitMs) {
  return WaitOn(TWaitObjects(objects.begin(), objects.size()), limitMs);
}

std::int32_t WaitForObjects(const std::vector<const TWaitable*>& objects, std::int64_t limitMs) {
  return WaitOn(TWaitObjects(objects), limitMs);
}

std::int32_t posix::WaitForObjectsOrFd(std::initializer_list<const TWaitable*> objects, int fd,
                                       short pollEvents, std::int64_t limitMs, short* revents) {
  const TWaitObjects list(objects.begin(), objects.size());
  TWakeTarget& target = *CurrentTarget();
  // One eventfd per thread that waits on a descriptor, made on its first such wait.
  if (!target.pollWake) target.pollWake = std::make_unique<posix::EventFd>();
  const posix::EventFd& wake = *target.pollWake;
  const int wakeFd = wake.Fd();
  if (wakeFd < 0) return kWaitFailed;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(0, limitMs));
  TWaiter waiter(list, CurrentTarget());
  bool spin = spinUs > 0 && limitMs != 0;
  for (;;) {
    if (const std::int32_t index = ArmAndLook(waiter); index >= 0) return index;
    if (spin) {
      // Busy-waits for a notice or the descriptor, each look at the descriptor a poll that
      // does not block; the wait below then finds what came at once.
      spin = false;
      const Clock::time_point end = SpinEnd(limitMs != kInfinite, deadline);
      pollfd port{fd, pollEvents, 0};
      while (target.word.load(std::memory_order_acquire) == TWakeTarget::kAwake &&
             poll(&port, 1, 0) == 0 && Clock::now() < end) {
        CpuRelax();
      }
    }
    int timeout = -1;
    if (limitMs != kInfinite) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeout = static_cast<int>(std::clamp<std::int64_t>(left, 0, 1 << 30));
    }
    // Notified since the look: only test the descriptor, then look at the objects again.
    const bool sleeping = Sleep(waiter, TWakeTarget::kPolling);
    pollfd fds[2] = {{fd, pollEvents, 0}, {wakeFd, POLLIN, 0}};
    const int n = poll(fds, 2, sleeping ? timeout : 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return kWaitFailed;
    }
    // A wake-up left over from an earlier wait only costs one more pass.
    if (fds[1].revents != 0) wake.Clear();
    if (fds[0].revents != 0) {
      // Objects win over the descriptor when both are ready.
      if (const std::int32_t index = ArmAndLook(waiter); index >= 0) return index;
      if (revents != nullptr) *revents = fds[0].revents;
      return static_cast<std::int32_t>(list.size());
    }
    if (n == 0 && sleeping) {
      const std::int32_t index = ArmAndLook(waiter);
      return index >= 0 ? index : kWaitTimeout;
    }
  }
}

bool WaitsCanSpin() {
  return !OnOneCpu();
}

std::uint32_t SetWaitSpinMicroseconds(std::uint32_t us) {
  spinUs = us > 0 && OnOneCpu() ? 0 : us;
  return spinUs;
}

std::uint32_t WaitSpinMicroseconds() {
  return spinUs;
}

}  // namespace zqv
