#pragma once

#include <string>

// What a starting thread asks of its platform: the portable thread code calls these on the new
// thread before its body runs.
namespace zqv::thread_start {

// The name the system shows for the calling thread (at most 15 bytes).
void NameCurrentThread(const std::string& name);
// Raises the calling thread above normal threads (on Linux the lowest real-time level, on
// Windows the highest normal one); where that is refused it stays normal.
void RaiseCurrentThreadPriority();

}  // namespace zqv::thread_start
