#pragma once

#include <cstdint>

namespace zqv {

// Monotonic milliseconds since an arbitrary start, on the layer's time scale.
std::int64_t MonotonicMs();

// Test-only time scale: with a scale of k, every wait of the layer lasts 1/k of its limit and
// the clock runs k times as fast, so long limits can be checked without waiting them out.
// The scale is 1 unless a test changes it; it applies to the whole process.
void SetTimeScale(std::int32_t scale);
std::int32_t TimeScale();

// A limit on the layer's time scale turned into real milliseconds (rounded up).
std::int64_t RealMs(std::int64_t scaledMs);

}  // namespace zqv
