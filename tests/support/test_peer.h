#pragma once

// The scripted far end of a serial line: a pseudo-terminal of this process on POSIX; under
// Wine one that the native relay owns, reached over loopback TCP.
#ifdef _WIN32
#include "tests/windows/relay_peer.h"
namespace zqv::sim {
using PtyPeer = testing_support::RelayPeer;
}  // namespace zqv::sim
namespace zqv::testing_support {
// How many times as long the peer's answer may take to reach the port: through the relay, under
// Wine on a loaded machine, the extra hops take some tens of milliseconds.
inline constexpr int kPeerAnswerSlowdown = 5;
}  // namespace zqv::testing_support
#else
#include "modemsim/transport/pty_peer.h"
namespace zqv::testing_support {
inline constexpr int kPeerAnswerSlowdown = 1;
}  // namespace zqv::testing_support
#endif
