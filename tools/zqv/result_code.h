#pragma once

#include <optional>
#include <string>

namespace zqv::cli {

// The last line of the modem's answers that ends a call attempt ("BUSY", "NO CARRIER",
// "NO DIALTONE", "NO ANSWER", "ERROR", a fax hang-up "+FHS:..."), escaped; nothing when none
// came.
std::optional<std::string> CallEndingCode(const std::string& responses);

}  // namespace zqv::cli
