#pragma once

// Moved to zqv/os/event.h; this path stays for one release.
#include "zqv/os/event.h"
