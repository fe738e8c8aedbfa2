#pragma once

#include <string>

namespace zqv::cli {

// Now in local time, "YYYY-MM-DD HH:MM:SS"; safe on every line's thread at once. The platform's.
std::string LocalTimeNow();

}  // namespace zqv::cli
