#pragma once

#include "zqv/tool_support.h"

namespace zqv::faxpage {

using TPageBitmap = zqv::TBilevelPage;

}  // namespace zqv::faxpage
