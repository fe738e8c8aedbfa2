// Wake-ups of an open link that has nothing to do.
#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include "bench/link/link_figures.h"
#include "bench/support/paired_rounds.h"
#include "modemsim/transport/pty_peer.h"
#include "zqv/link/modem.h"

namespace zqv::bench {

namespace {

long ContextSwitches() {
  long total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    std::string key;
    long value = 0;
    while (status >> key) {
      if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
        status >> value;
        total += value;
      }
    }
  }
  return total;
}

}  // namespace

void Idle(const std::filesystem::path& ports) {
  using namespace std::chrono_literals;
  sim::PtyPeer peer(ports, 64);
  TModem modem(ports);
  modem.FPortName = "COM64";
  modem.Open();
  std::this_thread::sleep_for(200ms);
  const long before = ContextSwitches();
  std::this_thread::sleep_for(5s);
  const long woke = ContextSwitches() - before - 1;  // this thread's own sleep
  Row("idle open link, wake-ups in 5 s", static_cast<double>(std::max(0L, woke)), "switches",
      "goal 0", "-");
}

}  // namespace zqv::bench
