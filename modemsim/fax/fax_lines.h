#pragma once

#include <string>
#include <string_view>

namespace zqv::sim {

// The scan lines in T.4 page data: the end-of-line codes (eleven or more 0 bits and a 1) with
// each byte's bits taken least significant first, as they go on the line, less the ones of a
// return to control (six or more with no line between them) at the end. At least 1, since
// senders divide by it.
int CountFaxLines(std::string_view data);

// The page data as a fax machine puts it on the line: ended by a return to control (six
// end-of-line codes), added where the data has none (a TIFF strip holds none).
std::string WithReturnToControl(std::string_view data);

}  // namespace zqv::sim
