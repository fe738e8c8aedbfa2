// Link figures against the limits a plain program reaches on the same terminal: transmit
// throughput, command round trip, voice receive, the decoder's cost of a long line, idle
// wake-ups. Prints one "ROW<TAB>figure<TAB>value<TAB>unit<TAB>compared with<TAB>ratio" line
// per figure.
//   zqv-bench-link [ROUNDS]                          every figure, ROUNDS paired rounds (15)
//   zqv-bench-link roundtrip library|raw COUNT       one side only, for perf stat
//   zqv-bench-link transmit library|raw COUNT        COUNT transmits of 8 MiB, likewise
//   zqv-bench-link transmit ROUNDS                   the transmit rows alone
//   zqv-bench-link spin US [ROUNDS]                  the round trip rows with a US us spin
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "bench/link/link_figures.h"
#include "bench/link/pty_io.h"

int main(int argc, char** argv) {
  const auto ports = zqv::bench::MakePortsDir();
  int status = 0;
  try {
    const std::string what = argc > 1 ? argv[1] : "";
    if (argc >= 3 && what == "spin") {
      const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
      zqv::bench::SpinRoundTrip(ports, 2 * rounds, 200,
                                static_cast<std::uint32_t>(std::atoi(argv[2])));
    } else if (argc == 3 && what == "transmit") {
      zqv::bench::Transmit(ports, std::max(1, std::atoi(argv[2])));
    } else if (argc == 4 && (what == "roundtrip" || what == "transmit")) {
      const bool library = std::string(argv[2]) == "library";
      const int count = std::atoi(argv[3]);
      if (what == "roundtrip")
        zqv::bench::ProfileRoundTrips(ports, library, count);
      else
        zqv::bench::ProfileTransmits(ports, library, count);
    } else {
      const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
      zqv::bench::Transmit(ports, 3 * rounds);
      zqv::bench::RoundTrip(ports, 2 * rounds, 200);
      for (const std::uint32_t spinUs : {20u, 50u})
        zqv::bench::SpinRoundTrip(ports, 2 * rounds, 200, spinUs);
      zqv::bench::VoiceReceive(ports, rounds);
      zqv::bench::Decoder(rounds);
      zqv::bench::Idle(ports);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqv-bench-link: %s\n", e.what());
    status = 1;
  }
  std::filesystem::remove_all(ports);
  return status;
}
