#pragma once

namespace zqv::cli {

// Sends this process the signal again, for the next thread that waits for one. The platform's.
void RaiseAgain(int signal);

}  // namespace zqv::cli
