#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zqv/os/event.h"

namespace zqv {

// One object of a wait and what its being ready means to the waiter.
template <class TOutcome>
struct TWaitCase {
  const TWaitable* object;
  TOutcome outcome;
};

// Waits at most limitMs on the cases' objects: the outcome of the first ready one, or
// `otherwise` when the limit ran out or the wait failed.
template <class TOutcome>
TOutcome WaitForOutcome(const std::vector<TWaitCase<TOutcome>>& cases, std::int64_t limitMs,
                        TOutcome otherwise) {
  std::vector<const TWaitable*> objects;
  objects.reserve(cases.size());
  for (const TWaitCase<TOutcome>& c : cases) objects.push_back(c.object);
  const std::int32_t r = WaitForObjects(objects, limitMs);
  if (r < 0 || static_cast<std::size_t>(r) >= cases.size()) return otherwise;
  return cases[static_cast<std::size_t>(r)].outcome;
}

}  // namespace zqv
