#pragma once

namespace zqv {

// The descriptor of MessageQueueWaitable(): readable while notices wait for this thread (for a
// GUI loop that watches descriptors).
int MessageQueueFd();

}  // namespace zqv
