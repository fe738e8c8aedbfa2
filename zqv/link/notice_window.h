#pragma once

// Moved to zqv/os/notice_window.h; this path stays for one release.
#include "zqv/os/notice_window.h"

#if !defined(_WIN32)
#include "zqv/os/posix/message_queue_fd.h"
#endif
