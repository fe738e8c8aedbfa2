#pragma once

#include <mutex>

#include "zqv/link/modem.h"

namespace zqv {

// Reaches the link lock that every TModem step holds, so that a test can keep a step (the
// worker's open) waiting for as long as it needs.
struct TModemTestAccess {
  static std::unique_lock<std::mutex> LockLink(const TModem& modem) {
    return std::unique_lock(modem.linkLock_);
  }
};

}  // namespace zqv
