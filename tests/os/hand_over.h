#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "zqv/os/event.h"

namespace zqv::testing_support {

// Two threads hand a turn back and forth through two events, each waiting on its event with
// `wait` (which returns 0 when the event woke it). A wake-up lost between a waiter's look and
// its sleep stalls the exchange until the wait's limit. Returns how many waits missed.
inline int MissedHandOvers(const std::function<std::int32_t(const TEvent&)>& wait,
                           int turns = 3000) {
  TEvent ping, pong;
  std::atomic<int> missed{0};
  std::thread other([&] {
    for (int i = 0; i < turns && missed == 0; ++i) {
      if (wait(ping) != 0) ++missed;
      ping.Reset();
      pong.Set();
    }
  });
  for (int i = 0; i < turns && missed == 0; ++i) {
    ping.Set();
    if (wait(pong) != 0) ++missed;
    pong.Reset();
  }
  ping.Set();  // a partner that stopped early ends its wait
  other.join();
  return missed;
}

}  // namespace zqv::testing_support
