#pragma once

// Moved to zqv/protocol/comm_settings.h; this path stays for one release.
#include "zqv/protocol/comm_settings.h"
