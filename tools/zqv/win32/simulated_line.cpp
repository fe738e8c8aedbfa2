#include "tools/zqv/simulated_line.h"

#include <stdexcept>

namespace zqv::cli {

SimulatedLine::SimulatedLine(sim::Dialect) {
  throw std::runtime_error(
      "--simulate needs a pseudo-terminal, which Windows does not have; run zqv-modemsim on "
      "Linux and name its port with --port");
}

}  // namespace zqv::cli
