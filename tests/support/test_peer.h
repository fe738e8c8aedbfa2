#pragma once

// The scripted far end of a serial line: a pseudo-terminal of this process on POSIX; under
// Wine one that the native relay owns, reached over loopback TCP.
#ifdef _WIN32
#include "tests/windows/relay_peer.h"
namespace zqv::sim {
using PtyPeer = testing_support::RelayPeer;
}  // namespace zqv::sim
#else
#include "modemsim/transport/pty_peer.h"
#endif
