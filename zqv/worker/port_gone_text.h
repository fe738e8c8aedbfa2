#pragma once

namespace zqv {

// The error text of a request that failed because the modem's port went away.
inline constexpr const char* kPortGoneText = "The modem's port is gone";

}  // namespace zqv
