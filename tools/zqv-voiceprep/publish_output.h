#pragma once

#include <functional>
#include <string>

namespace zqv::voiceprep {

// Makes OUT the one way the library writes files: `make` writes the file at the path it is
// given (in a private scratch folder), which then goes to a staged file beside OUT and is
// published in its place (an older OUT is replaced only once the new one is whole).
// zqv::EWriteError when OUT cannot be written.
void PublishOutput(const std::string& output, const std::function<void(const std::string&)>& make);

}  // namespace zqv::voiceprep
