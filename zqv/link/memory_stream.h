#pragma once

// Moved to zqv/base/memory_stream.h; this path stays for one release.
#include "zqv/base/memory_stream.h"
