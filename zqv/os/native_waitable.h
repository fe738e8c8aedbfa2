#pragma once

#include <cstdint>

namespace zqv {

// Something of the platform's own that a host's event loop can watch for readiness: a file
// descriptor on POSIX. Held as a plain number wide enough for any platform's handle.
class NativeWaitable {
 public:
  explicit NativeWaitable(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t Handle() const { return handle_; }

 private:
  std::intptr_t handle_;
};

}  // namespace zqv
