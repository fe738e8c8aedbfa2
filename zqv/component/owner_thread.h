#pragma once

#include <stdexcept>
#include <thread>

namespace zqv {

// The thread that made a component. Its fields and its worker's request fields are that
// thread's alone, so a call from any other thread is refused instead of racing.
class TOwnerThread {
 public:
  void Check() const {
    if (std::this_thread::get_id() != id_) {
      throw std::logic_error("TZQV called from a thread other than the one that created it");
    }
  }

 private:
  std::thread::id id_ = std::this_thread::get_id();
};

}  // namespace zqv
