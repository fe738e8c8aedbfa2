/*
 * Formats a fax hang-up status with at least two digits, so 5 becomes "05".
 */
#include "modemsim/scenarios/scenario.h"

#include <cstdio>

namespace zqv::sim {

std::string FaxHangup(int status) {
  char text[32];
  std::snprintf(text, sizeof text, "\r\n+FHS:%02d\r\n", status);
  return text + std::string(kOk);
}

}  // namespace zqv::sim
