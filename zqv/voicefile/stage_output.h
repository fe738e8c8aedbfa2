#pragma once

#include <utility>

#include "zqv/base/memory_stream.h"

namespace zqv {

// A stage's output becomes the whole content of the caller's stream. Moving it cannot fail, so
// a stage that fails earlier leaves the caller's content as it was.
inline void ReplaceContent(TMemoryStream& stream, TMemoryStream&& output) {
  stream = std::move(output);
  stream.SetPosition(stream.Size());
}

}  // namespace zqv
