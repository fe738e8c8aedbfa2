#include "partial_output.h"

#include <cstdio>

namespace zqv::voiceprep {

TPartialOutput::~TPartialOutput() {
  if (!keep_) std::remove(path_.c_str());
}

}  // namespace zqv::voiceprep
