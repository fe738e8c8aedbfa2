#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "zqv/protocol/t30/frame.h"
#include "zqv/protocol/t30/timers.h"

namespace zqv::t30 {

// How a command ended where it brought no frame or data: OK, NO CARRIER, ERROR, or +FCERROR
// (the modem heard another carrier than the one asked for, such as frames in place of a page).
enum class TResult : std::uint8_t { Ok, NoCarrier, Error, CarrierMismatch };

struct TFrameReceived {
  TFrame Frame;
};
// A frame came with a wrong frame check.
struct TFrameBad {};
struct TCommandDone {
  TResult Result = TResult::Ok;
};
// Delivered once the command that was open when the timer ran out has been ended.
struct TTimerExpired {
  TTimer Timer = TTimer::T1;
};
struct TTrainingReceived {
  std::vector<std::uint8_t> Octets;
};
// A page's data came to its end; Good when it decodes well enough to keep.
struct TPageDataDone {
  bool Good = true;
};

// Error correction: the data of the page a TSendPage named, as it goes out.
struct TPageTaken {
  std::string Data;
};

using TEvent = std::variant<TFrameReceived, TFrameBad, TCommandDone, TTimerExpired,
                            TTrainingReceived, TPageDataDone, TPageTaken>;

}  // namespace zqv::t30
