#pragma once

// Moved to zqv/os/message_queue.h; this path stays for one release.
#include "zqv/os/message_queue.h"
