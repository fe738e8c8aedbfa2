#pragma once

#include "tools/zqv/steps.h"

namespace zqv::cli {

// The other end of the line, when this program plays it too (--simulate): told of each step
// before the step starts, so that it can press the digits asked for or ring.
class FarEnd {
 public:
  virtual ~FarEnd() = default;
  virtual void StepStarting(const Step& step) = 0;
};

}  // namespace zqv::cli
