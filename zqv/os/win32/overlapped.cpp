#include "zqv/os/win32/overlapped.h"

namespace zqv::win32 {

bool Abandon(HANDLE handle, TOverlapped& op, DWORD limitMs) {
  if (!op.pending) return true;
  CancelIoEx(handle, &op.ov);
  // The event is signalled once the system is done with the operation, cancelled or not.
  if (WaitForSingleObject(op.ov.hEvent, limitMs) != WAIT_OBJECT_0) return false;
  DWORD n = 0;
  GetOverlappedResult(handle, &op.ov, &n, FALSE);
  op.pending = false;
  return true;
}

bool TAbortBudget::Take(std::uint64_t nowMs) {
  if (count_ == 0 || nowMs - firstMs_ >= kWindowMs) {
    count_ = 0;
    firstMs_ = nowMs;
  }
  return ++count_ <= kMost;
}

}  // namespace zqv::win32
