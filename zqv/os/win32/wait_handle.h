#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>

#include "zqv/os/event.h"

namespace zqv::win32 {

// As WaitForObjects, and also for a kernel handle (an overlapped operation's event): returns
// objects.size() when the handle is signalled. Objects win over the handle when both are ready.
// The limit is not scaled.
std::int32_t WaitForObjectsOrHandle(std::initializer_list<const TWaitable*> objects, HANDLE handle,
                                    std::int64_t limitMs);

}  // namespace zqv::win32
