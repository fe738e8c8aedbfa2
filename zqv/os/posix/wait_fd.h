#pragma once

#include <cstdint>
#include <initializer_list>

#include "zqv/os/event.h"

namespace zqv::posix {

// As WaitForObjects, and also for a file descriptor: returns objects.size() when the descriptor
// reports one of pollEvents (or an error or hang-up, given back in revents). Objects win over
// the descriptor when both are ready. The limit is not scaled.
std::int32_t WaitForObjectsOrFd(std::initializer_list<const TWaitable*> objects, int fd,
                                short pollEvents, std::int64_t limitMs, short* revents);

}  // namespace zqv::posix
