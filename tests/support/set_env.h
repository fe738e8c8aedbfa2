#pragma once

#include <stdlib.h>

#include <string>

namespace zqv::testing_support {

// Sets a variable of this process's environment.
#ifdef _WIN32
inline void SetEnv(const std::string& name, const std::string& value) {
  ::_putenv_s(name.c_str(), value.c_str());
}
#else
inline void SetEnv(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}
#endif

}  // namespace zqv::testing_support
