#pragma once

#include <filesystem>

namespace zqv::cli {

// This program's own file, as the system names it (empty when it cannot tell).
std::filesystem::path ProgramFile();

// Where the sample files are: share/zqv/samples beside an installed program's bin/, else the
// source tree's samples/ that a program in the build tree was built from.
std::filesystem::path SamplesFolder();

}  // namespace zqv::cli
