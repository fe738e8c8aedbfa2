#pragma once

#include <sys/resource.h>

#include <cstddef>

namespace zqv::bench {

std::size_t OpenDescriptors();
std::size_t Threads();

// Threads the library started and names as its own (worker, read, write, control).
std::size_t LibraryThreads();

// CPU seconds the library's own threads have used so far, from the scheduler's run times.
double LibraryCpuSeconds();

// The soft descriptor limit raised to the hard one, as a server holding many lines would do;
// returns the limit as it was before.
rlimit RaiseDescriptorLimit();
rlimit DescriptorLimit();

}  // namespace zqv::bench
