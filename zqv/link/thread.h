#pragma once

// Moved to zqv/os/thread.h; this path stays for one release.
#include "zqv/os/thread.h"
