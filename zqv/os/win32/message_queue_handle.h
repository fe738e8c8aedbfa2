#pragma once

#include <windows.h>

namespace zqv {

// The event of MessageQueueWaitable(): signalled while notices wait for this thread, for a host
// loop that waits on handles (MsgWaitForMultipleObjects) rather than dispatching messages.
HANDLE MessageQueueHandle();

}  // namespace zqv
