#pragma once

#include <string>

namespace zqv::document {

// The file of the monospace font fontconfig chooses ("monospace"); std::runtime_error when it
// finds none.
std::string MonospaceFontFile();

}  // namespace zqv::document
