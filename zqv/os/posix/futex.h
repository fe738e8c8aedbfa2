#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace zqv::posix {

// The kernel's wait on a 32-bit word, private to the process. Waiting returns when woken, when
// the word no longer holds expected, at the deadline (CLOCK_MONOTONIC, absolute; nullptr: none),
// or on a signal; the caller looks at its state again in every case.
inline void FutexWait(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                      const timespec* deadline) {
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word),
          FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, expected, deadline, nullptr,
          FUTEX_BITSET_MATCH_ANY);
}

inline void FutexWakeOne(const std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG,
          1, nullptr, nullptr, 0);
}

}  // namespace zqv::posix
