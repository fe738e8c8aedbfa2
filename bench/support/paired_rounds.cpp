#include "bench/support/paired_rounds.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace zqv::bench {

Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) throw std::invalid_argument("no rounds to summarise");
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  const double median = values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
  return {median, values.front(), values.back(), values.size()};
}

std::string Describe(const Spread& s) {
  char text[96];
  std::snprintf(text, sizeof text, "%.3f [%.3f-%.3f]", s.median, s.min, s.max);
  return text;
}

void Row(const std::string& figure, double value, const std::string& unit, const std::string& peer,
         const std::string& ratio) {
  std::printf("ROW\t%s\t%.3f\t%s\t%s\t%s\n", figure.c_str(), value, unit.c_str(), peer.c_str(),
              ratio.c_str());
  std::fflush(stdout);
}

void Row(const std::string& figure, double value, const std::string& unit, const std::string& peer,
         double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", ratio);
  Row(figure, value, unit, peer, text);
}

}  // namespace zqv::bench
