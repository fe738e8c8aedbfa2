// Request cycles (open, dial, DTMF, play, hang-up, close) against the simulated modem, its
// answers split at random places. Fails on the first cycle that goes wrong; prints the
// resident memory as it goes, so that growth after warm-up shows.
//   zqv-soak [CYCLES]
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "modemsim/session/sim_modem.h"
#include "zqv/os/clock.h"
#include "zqv/zqv.h"

namespace {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 10000;
  std::string pattern = (std::filesystem::temp_directory_path() / "zqv-soak-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  setenv("ZQV_PORTS", dir.c_str(), 1);
  const std::string voice = (dir / "voice.gsm").string();
  std::ofstream(voice, std::ios::binary) << std::string(33 * 25, '\xd6');  // half a second

  zqv::SetTimeScale(
      4);  // the fixed pauses of open and init, shortened; the init still waits 250 ms
  zqv::sim::Scenario scenario;
  scenario.framePeriod = std::chrono::microseconds(1000);
  scenario.dialDigits = "123";
  scenario.dialDigitsDelay = std::chrono::milliseconds(5);
  // The simulator keeps everything it was sent; a fresh one every 50 cycles keeps its share of
  // the memory bounded, so that what grows is the library's.
  auto sim = std::make_unique<zqv::sim::SimModem>(scenario, zqv::sim::PortOptions{dir, 9});

  zqv::TZQV modem(nullptr);
  modem.SetCommPort(9);
  modem.SetEndOfInput("#");
  int completions = 0;
  modem.SetOnComplete([&](zqv::TObject*) { ++completions; });
  auto run = [&](const char* step, const std::function<void()>& request, bool expected) {
    const int before = completions;
    request();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (completions == before && std::chrono::steady_clock::now() < deadline) {
      if (zqv::WaitMessage(1000)) zqv::ProcessMessages();
    }
    const bool ok = completions == before + 1 && (modem.LastError() == 0) == expected;
    if (!ok) {
      std::fprintf(stderr, "step %s failed; the modem said: %s\n", step,
                   modem.GetResponse().c_str());
    }
    return ok;
  };

  std::mt19937 random(12345);
  long warmRss = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    if (cycle % 50 == 0) {
      sim.reset();
      sim = std::make_unique<zqv::sim::SimModem>(scenario, zqv::sim::PortOptions{dir, 9});
    }
    zqv::sim::AnswerFault split;
    split.kind = zqv::sim::AnswerFault::Kind::Split;
    split.cuts = {random() % 4, 4 + random() % 4, 8 + random() % 8};
    split.gap = std::chrono::milliseconds(random() % 2);
    sim->SetAnswerFault(split);
    const bool ok = run(
                        "open", [&] { modem.OpenPort(true); }, true) &&
                    run(
                        "dial", [&] { modem.Dial("5551234"); }, true) &&
                    run(
                        "dtmf", [&] { modem.WaitDTMF(3, 10000); }, true) &&
                    run(
                        "play", [&] { modem.PlayFiles(voice, 30000); }, true) &&
                    run(
                        "hangup", [&] { modem.HangUp(); }, true) &&
                    run(
                        "close", [&] { modem.OpenPort(false); }, false);
    if (!ok || modem.GetDTMF() != "123") {
      std::fprintf(stderr, "cycle %d failed\n", cycle);
      return 1;
    }
    modem.GetResponse();
    if (cycle == std::min(cycles, 20)) warmRss = ResidentKiB();
    if (cycle % 500 == 0 || cycle == cycles) {
      std::printf("cycle %d: resident %ld KiB (after warm-up %ld KiB)\n", cycle, ResidentKiB(),
                  warmRss);
      std::fflush(stdout);
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}
