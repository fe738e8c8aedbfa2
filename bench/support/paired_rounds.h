#pragma once

#include <string>
#include <vector>

namespace zqv::bench {

// How a figure measured once per round spread over the rounds. The median of an even count lies
// halfway between the middle two.
struct Spread {
  double median = 0;
  double min = 0;
  double max = 0;
  std::size_t rounds = 0;
};

// Throws std::invalid_argument for no values.
Spread SpreadOf(std::vector<double> values);

// "1.234 [1.100-1.400]": the median and the range of the rounds.
std::string Describe(const Spread& spread);

// One printed figure: "ROW<TAB>figure<TAB>value<TAB>unit<TAB>compared with<TAB>ratio".
void Row(const std::string& figure, double value, const std::string& unit, const std::string& peer,
         const std::string& ratio);
void Row(const std::string& figure, double value, const std::string& unit, const std::string& peer,
         double ratio);

}  // namespace zqv::bench
