#pragma once

// Moved to zqv/protocol/hangup_status.h; this path stays for one release.
#include "zqv/protocol/hangup_status.h"
