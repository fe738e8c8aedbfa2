#include "zqv/protocol/t30/training_check.h"

namespace zqv::t30 {

std::size_t TrainingOctets(TRate rate) {
  return static_cast<std::size_t>(BitRate(rate)) * 3 / 2 / 8;
}

bool TrainingPasses(std::span<const std::uint8_t> octets, TRate rate) {
  const auto needed = static_cast<std::size_t>(BitRate(rate)) / 8;
  std::size_t run = 0;
  for (const std::uint8_t octet : octets) {
    run = octet == 0 ? run + 1 : 0;
    if (run >= needed) return true;
  }
  return false;
}

}  // namespace zqv::t30
