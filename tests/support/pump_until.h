#pragma once

#include <chrono>
#include <cstdint>

#include "zqv/os/notice_window.h"

namespace zqv::testing_support {

// Pumps this thread's messages until `done` holds; false when `limit` passed first. Portable,
// so that the Windows programs pump as the Linux suites do.
template <class Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (WaitMessage(static_cast<std::int32_t>(left.count()))) ProcessMessages();
  }
  return true;
}

}  // namespace zqv::testing_support
