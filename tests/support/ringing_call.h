#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "modemsim/scenarios/scenario.h"

namespace zqv::testing_support {

// A caller the simulator rings three times, its caller ID dated 12/22 at 10:15; its end code
// comes `endAfter` after what it says.
inline sim::IncomingCall RingingCall(std::string number, std::string name,
                                     sim::CallerIdForm form = sim::CallerIdForm::Compact,
                                     std::chrono::milliseconds endAfter = {}) {
  sim::IncomingCall call;
  call.callerId = {"1222", "1015", std::move(number), std::move(name), form};
  call.rings = 3;
  call.ringInterval = std::chrono::milliseconds(40);
  call.endAfter = endAfter;
  return call;
}

}  // namespace zqv::testing_support
