#include "zqv/protocol/t30/timers.h"

namespace zqv::t30 {

std::int32_t TimerMilliseconds(TTimer timer) {
  switch (timer) {
    case TTimer::T1:
      return 35000;
    case TTimer::T2:
      return 6000;
    case TTimer::T3:
      return 10000;
    case TTimer::T4:
      return 3000;
    case TTimer::T5:
      return 60000;
  }
  return 0;
}

}  // namespace zqv::t30
