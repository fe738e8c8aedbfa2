#pragma once

#include <cstdlib>

namespace zqv::fuzz {

// A property the code under test must keep: aborting makes the fuzzer save the input.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace zqv::fuzz
