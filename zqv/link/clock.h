#pragma once

// Moved to zqv/os/clock.h; this path stays for one release.
#include "zqv/os/clock.h"
