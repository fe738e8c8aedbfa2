#pragma once

#include <string>
#include <vector>

namespace zqv {

// The names in a comma-separated file list: the text between two commas, blanks included;
// empty names are left out.
std::vector<std::string> SplitFileList(const std::string& files);

}  // namespace zqv
