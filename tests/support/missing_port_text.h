#pragma once

#include <string>

namespace zqv::testing_support {

// How the reason an open of COM<n> fails begins when the system has no such port.
#ifdef _WIN32
inline std::string MissingPortText(int com) {
  return "\\\\.\\COM" + std::to_string(com) + ": the system has no such port";
}
#else
inline std::string MissingPortText(int com) {
  return "/dev/ttyS" + std::to_string(com - 1) + ": No such file";
}
#endif

}  // namespace zqv::testing_support
