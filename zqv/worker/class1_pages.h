#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zqv/protocol/t30/capabilities.h"

namespace zqv {

// The pages of a send's data (page files joined, each page ended by its RTC), each as it came:
// cut at each RTC, and a page file of the other bit order at the end of each page it decodes.
// Only pages that hold a coded line are kept.
std::vector<std::string> SplitSendPages(std::string_view data);

// One page as the DCS has it go, readied just before it is sent so that no page waits on the
// coding of all: a page already coded so (MH or MR as set, least significant bit first, the
// DCS's width, its RTC) goes unchanged, any other is decoded and coded again at the DCS's
// resolution with fill for its scan time. Its format is read from its first lines
// (RecogniseT4Page); data that fits none is read as the component's page files are coded. Page
// files are taken to be at 196 lines an inch, as the class 2.0 set-up announces them.
std::string Class1PageData(std::string_view page, const t30::TSettings& dcs);

}  // namespace zqv
