#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace zqv::testing_support {

// How alike two stretches of sound are, over the shorter: 1 the same shape, 0 for silence.
inline double Correlation(std::span<const std::int16_t> a, std::span<const std::int16_t> b) {
  const std::size_t n = std::min(a.size(), b.size());
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ab += double(a[i]) * b[i];
    aa += double(a[i]) * a[i];
    bb += double(b[i]) * b[i];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace zqv::testing_support
