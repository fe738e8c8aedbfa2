#pragma once

#include "zqv/faxfile/bilevel_page.h"

namespace zqv::faxpage {

using TPageBitmap = zqv::TBilevelPage;

}  // namespace zqv::faxpage
