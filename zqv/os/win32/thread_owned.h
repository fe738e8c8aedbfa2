#pragma once

#include <windows.h>

#include <memory>
#include <system_error>

namespace zqv::win32 {

// One T for each thread that asks, made on its first use and freed as the thread ends, by a
// fiber-local storage callback. Not a thread_local: MinGW runs a thread_local's destructor after
// its emulated storage has been freed, so the object would be destroyed from freed memory.
template <typename T>
class ThreadOwned {
 public:
  static T& Get() {
    const DWORD slot = Slot();
    if (void* held = FlsGetValue(slot); held != nullptr) return *static_cast<T*>(held);
    auto made = std::make_unique<T>();
    if (!FlsSetValue(slot, made.get())) Fail("FlsSetValue");
    // The slot owns it from here: Free takes it back as the thread ends.
    return *made.release();
  }

 private:
  static void WINAPI Free(void* held) { std::unique_ptr<T>(static_cast<T*>(held)).reset(); }

  // One slot for each T, never freed: it lasts as long as the process.
  static DWORD Slot() {
    static const DWORD slot = FlsAlloc(Free);
    if (slot == FLS_OUT_OF_INDEXES) Fail("FlsAlloc");
    return slot;
  }

  [[noreturn]] static void Fail(const char* call) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), call);
  }
};

}  // namespace zqv::win32
