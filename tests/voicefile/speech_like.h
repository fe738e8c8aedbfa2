#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace zqv::test {

// 8000 Hz audio with the traits of speech that a GSM coder works on: voiced stretches (a
// gliding pulse train through two formant resonators), hiss and near-silence, 200 ms each.
inline std::vector<std::int16_t> SpeechLike(double seconds, std::uint32_t seed) {
  constexpr double Rate = 8000;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const auto samples = static_cast<std::size_t>(seconds * Rate);
  std::vector<std::int16_t> out(samples);
  const std::size_t segment = 1600;
  double phase = 0;
  double y1[2] = {0, 0};
  double y2[2] = {0, 0};
  for (std::size_t start = 0; start < samples; start += segment) {
    const int kind = static_cast<int>(random() % 4);  // 0, 1 voiced; 2 hiss; 3 quiet
    const double f0 = 90 + random() % 150;
    const double glide = (static_cast<double>(random() % 60) - 30) / segment;
    const double formant[2] = {400.0 + random() % 500, 1100.0 + random() % 1400};
    const double level = 2000 + random() % 9000;
    for (std::size_t n = start; n < std::min(samples, start + segment); ++n) {
      const double t = static_cast<double>(n - start) / segment;
      const double envelope = std::sin(std::numbers::pi * t);
      double x = 0;
      if (kind < 2) {
        phase += (f0 + glide * static_cast<double>(n - start)) / Rate;
        if (phase >= 1) {
          phase -= 1;
          x = 1;
        }
      } else {
        x = unit(random) * (kind == 2 ? 0.3 : 0.01);
      }
      double v = x;
      for (int k = 0; k < 2; ++k) {
        const double r = 0.97;
        const double w = 2 * std::numbers::pi * formant[k] / Rate;
        const double y = v + 2 * r * std::cos(w) * y1[k] - r * r * y2[k];
        y2[k] = y1[k];
        y1[k] = y;
        v = y * (1 - r);
      }
      const double value = std::clamp(v * level * envelope * 4, -30000.0, 30000.0);
      out[n] = static_cast<std::int16_t>(std::lround(value));
    }
  }
  return out;
}

}  // namespace zqv::test
