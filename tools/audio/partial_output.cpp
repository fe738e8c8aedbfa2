#include "tools/audio/partial_output.h"

#include <cstdio>

namespace zqv::audio {

TPartialOutput::~TPartialOutput() {
  if (!keep_) std::remove(path_.c_str());
}

}  // namespace zqv::audio
