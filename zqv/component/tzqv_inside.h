#pragma once

#include "zqv/component/tzqv.h"
#include "zqv/link/modem.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

// The component's worker and link, for tests and benchmarks that look inside or drive the
// worker directly; hosts use the component's own queries.
class TZQVInside {
 public:
  static TFaxModem& Worker(TZQV& zqv) { return *zqv.FFaxModem; }
  static TModem& Link(TZQV& zqv) { return *zqv.modem_; }
};

}  // namespace zqv
