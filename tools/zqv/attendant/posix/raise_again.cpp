#include "tools/zqv/attendant/raise_again.h"

#include <signal.h>
#include <unistd.h>

namespace zqv::cli {

void RaiseAgain(int signal) {
  // To the process, not this thread: the signal descriptor sees it, whichever thread waits.
  ::kill(::getpid(), signal);
}

}  // namespace zqv::cli
