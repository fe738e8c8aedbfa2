#pragma once

#include "zqv/link/read_thread.h"
#include "zqv/os/event.h"

namespace zqv::testing_support {

// The link events a read thread signals, for driving its decoder without a link or a port.
struct ReadThreadEvents {
  TEvent stop, code, response, commandMode{true}, transmit, ring, gone;

  void Wire(TReadThread& reader) {
    reader.FStopEvent = &stop;
    reader.FCodeEvent = &code;
    reader.FResponseEvent = &response;
    reader.FCommandModeEvent = &commandMode;
    reader.FTransmitEvent = &transmit;
    reader.FRingEvent = &ring;
    reader.FGoneEvent = &gone;
  }
};

}  // namespace zqv::testing_support
