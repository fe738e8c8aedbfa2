#pragma once

#include <cmath>
#include <cstdint>
#include <span>

namespace zqv::testing_support {

// Signal to noise in dB of `got` against `want`, over want's length (a sample `got` lacks counts
// as silence); 200 when they are the same sample for sample.
inline double SnrDb(std::span<const std::int16_t> want, std::span<const std::int16_t> got) {
  double signal = 0;
  double noise = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const double w = want[i];
    const double e = w - (i < got.size() ? got[i] : 0);
    signal += w * w;
    noise += e * e;
  }
  return noise == 0 ? 200 : 10 * std::log10(signal / noise);
}

}  // namespace zqv::testing_support
