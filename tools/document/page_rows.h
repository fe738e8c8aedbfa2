#pragma once

#include "zqv/tool_support.h"

namespace zqv::document {

// A fine page at 98 lines an inch: each pair of lines merged, black where either is, so that
// no thin line is lost.
zqv::TBilevelPage HalveRows(const zqv::TBilevelPage& page);
// A page at 98 lines an inch made fine: each line twice.
zqv::TBilevelPage DoubleRows(const zqv::TBilevelPage& page);

}  // namespace zqv::document
