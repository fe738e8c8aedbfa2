#pragma once

// Moved to zqv/protocol/result_codes.h; this path stays for one release.
#include "zqv/protocol/result_codes.h"
