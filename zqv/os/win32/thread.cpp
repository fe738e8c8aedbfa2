#include <windows.h>

#include <string>

#include "zqv/os/thread_start.h"

namespace zqv::thread_start {

// The name a debugger and Process Explorer show; older systems without the call keep none.
void NameCurrentThread(const std::string& name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const auto set = reinterpret_cast<SetDescription>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadDescription")));
  if (set == nullptr) return;
  const std::wstring wide(name.begin(), name.end());  // names are ASCII
  set(GetCurrentThread(), wide.c_str());
}

// The highest level of the normal class: above every normal thread, yet still shared with the
// rest of the system. Windows' time-critical level is never throttled, so a link thread that
// ran away at it would take its processor from everything else.
void RaiseCurrentThreadPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);  // refused: stay normal
}

}  // namespace zqv::thread_start
