// zqv-modemsim: the simulated modem as a program, for people and for outside checks.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "modemsim/scenarios/program_options.h"
#include "modemsim/session/sim_modem.h"

namespace {

std::string Printable(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

void PrintLog(const zqv::sim::LogEntry& entry) {
  using Kind = zqv::sim::LogEntry::Kind;
  const char* mark = entry.kind == Kind::Command  ? "<- "
                     : entry.kind == Kind::Answer ? "-> "
                                                  : "-- ";
  std::printf("%s%s\n", mark,
              entry.kind == Kind::Event ? entry.text.c_str() : Printable(entry.text).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zqv::sim;
  // -h, --help and --version answer wherever they stand, as every ZQV program's do.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << ProgramUsage();
      return 0;
    }
    if (arg == "--version") {
      std::cout << "zqv-modemsim (ZQV) " ZQV_VERSION "\n";
      return 0;
    }
  }
  ProgramOptions options;
  try {
    options = ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc),
                                  [](const char* name) { return std::getenv(name); });
  } catch (const std::exception& e) {
    std::cerr << "zqv-modemsim: " << e.what() << "\nTry 'zqv-modemsim --help'.\n";
    return 2;
  }
  if (options.help) {
    std::cout << ProgramUsage();
    return 0;
  }

  // Every thread inherits the blocked signals; the main thread takes them with sigwait.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    SimModem modem(options.scenario, {options.portsDir, options.com}, PrintLog);
    modem.SetAnswerFault(options.fault);
    if (options.rings > 0) {
      modem.At(Anchor::Now, options.ringAfter,
               Action::Ring(options.rings, std::chrono::seconds(2)));
    }
    std::printf("COM%d: %s (registered as %s)\n", options.com, modem.DevicePath().c_str(),
                modem.PortLink().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    const Recording record = modem.Snapshot();
    if (!options.wireFile.empty()) {
      std::ofstream wire(options.wireFile, std::ios::binary | std::ios::trunc);
      wire.write(record.wire.data(), static_cast<std::streamsize>(record.wire.size()));
      if (!wire) std::cerr << "zqv-modemsim: cannot write " << options.wireFile << "\n";
    }
    std::printf("-- stopped: %zu command lines, %zu voice transmits, %zu receives, %zu fax pages\n",
                record.commandLines.size(), record.transmits.size(), record.receives.size(),
                record.pages.size());
  } catch (const std::exception& e) {
    std::cerr << "zqv-modemsim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
