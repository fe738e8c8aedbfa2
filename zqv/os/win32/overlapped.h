#pragma once

#include <windows.h>

#include <cstdint>

#include "zqv/os/win32/handle.h"

namespace zqv::win32 {

// One overlapped operation's state; its event is manual-reset, as overlapped I/O needs.
struct TOverlapped {
  TOverlapped() : event(MakeEvent(true)) { ov.hEvent = event.Get(); }
  TOverlapped(const TOverlapped&) = delete;
  TOverlapped& operator=(const TOverlapped&) = delete;
  void Prepare() {
    const HANDLE e = ov.hEvent;
    ov = OVERLAPPED{};
    ov.hEvent = e;
  }
  Handle event;
  OVERLAPPED ov{};
  bool pending = false;
};

// Ends an operation that may still be pending: cancels it, then waits at most limitMs for the
// system to be done with its OVERLAPPED. False when it was not: the system may still write to
// the OVERLAPPED, which must then outlive the handle.
bool Abandon(HANDLE handle, TOverlapped& op, DWORD limitMs);

// Some drivers end an idle comm-event wait now and then (aborted, or with an event but no data),
// and it is simply made again; Wine ends every wait on a pseudo-terminal a few milliseconds
// after it was made (some 400 a second). One that ends every wait at once would have the waiting
// thread spin: more than kMost such ends within kWindowMs of the first are taken as a device
// that has gone.
class TAbortBudget {
 public:
  static constexpr int kMost = 2000;
  static constexpr std::uint64_t kWindowMs = 1000;
  // One more end, at nowMs (a monotonic clock); false once the budget is spent.
  bool Take(std::uint64_t nowMs);

 private:
  int count_ = 0;
  std::uint64_t firstMs_ = 0;
};

}  // namespace zqv::win32
