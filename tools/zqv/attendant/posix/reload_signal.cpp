#include "tools/zqv/attendant/reload_signal.h"

#include <signal.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace zqv::cli {
namespace {

// A signal handler can only mark: the platform layer keeps the mark.
volatile std::sig_atomic_t gReloadWanted = 0;
struct sigaction gPrevious {};

void OnHangUpSignal(int) {
  gReloadWanted = 1;
}

}  // namespace

ReloadSignal::ReloadSignal() {
  struct sigaction action {};
  action.sa_handler = OnHangUpSignal;
  sigemptyset(&action.sa_mask);
  // Reads and waits in every thread carry on as if nothing came.
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGHUP, &action, &gPrevious) != 0) {
    throw std::system_error(errno, std::generic_category(), "sigaction");
  }
}

ReloadSignal::~ReloadSignal() {
  ::sigaction(SIGHUP, &gPrevious, nullptr);
}

bool ReloadSignal::Take() {
  const bool wanted = gReloadWanted != 0;
  gReloadWanted = 0;
  return wanted;
}

}  // namespace zqv::cli
