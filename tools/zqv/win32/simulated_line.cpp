#include "tools/zqv/simulated_line.h"

#include <stdexcept>

namespace zqv::cli {

SimulatedLine::SimulatedLine(sim::Dialect) {
  throw std::runtime_error(
      "--simulate needs a pseudo-terminal, which Windows does not have; run zqv-modemsim on "
      "Linux and name its port with --port");
}

std::string SimulateHelp() {
  return "  --simulate           not in this build: the simulated modem needs a\n"
         "                       pseudo-terminal, which Windows has not; run zqv-modemsim on\n"
         "                       Linux and name its port with --port\n";
}

}  // namespace zqv::cli
