#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "modemsim/scenarios/scenario.h"

namespace zqv::sim {

// The pages a fax caller sends, from a file: a TIFF (each page's Group 3 one-dimensional
// strips, turned least significant bit first where the file fills them the other way) or
// plain T.4 page data, one page, least significant bit first. Throws std::runtime_error when
// the file cannot be read or holds no page of that kind.
std::vector<FaxCallPage> LoadFaxCallPages(const std::filesystem::path& file);

}  // namespace zqv::sim
