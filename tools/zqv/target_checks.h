#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/zqv/console.h"
#include "tools/zqv/steps.h"

namespace zqv::cli {

// Why `file`, the file a record or fax-receive step writes, cannot be written, or nullopt when
// it can: its folder is missing or no folder, the file is a folder, or it exists and `replace`
// is false.
std::optional<std::string> TargetProblem(const std::string& file, bool replace);

// Every record and fax-receive step's file looked at before the call, so that a call is never
// answered only to lose what it brings: a note for each that cannot be written, and false then.
bool TargetsWritable(const std::vector<Step>& steps, bool replace, Console& console);

}  // namespace zqv::cli
