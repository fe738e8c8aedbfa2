#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zqv/protocol/t30/capabilities.h"

namespace zqv {

// The pages of a send's data (page files joined, each page ended by its RTC) as the DCS has them
// go: a page already coded so (MH or MR as set, least significant bit first, the DCS's width,
// its RTC) goes unchanged, any other is decoded and coded again, at the DCS's resolution and with
// fill for its scan time. Each page's format is read from its first lines (RecogniseT4Page);
// data that fits none is read as the component's page files are coded. Page files are taken to
// be at 196 lines an inch, as the class 2.0 set-up announces them. Empty when no line decodes.
std::vector<std::string> Class1Pages(std::string_view data, const t30::TSettings& dcs);

}  // namespace zqv
