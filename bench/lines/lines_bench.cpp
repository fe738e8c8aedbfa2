// Many lines at once: N components in one process, each on its own simulated modem, all
// playing at the line pace (a 38-byte frame every 20 ms). For each N it prints gaps in the
// played data longer than one frame time, the CPU the library's own threads used per line,
// and threads and file descriptors per line.
//   zqv-bench-lines [SECONDS] [N...]     (default: 10 s; 1 8 32 128)
// Prints "ROW<TAB>figure<TAB>value<TAB>unit<TAB>compared with<TAB>ratio" lines.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "modemsim/sim_modem.h"
#include "zqv/zqv.h"

namespace {

namespace fs = std::filesystem;

std::size_t Count(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

// CPU seconds of the library's own threads, from the scheduler's nanosecond
// run-time counts.
double LibraryCpuSeconds() {
  double total = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    // The library names its threads; the program's own (and the simulator's) carry its name.
    if (name != "zqv-worker" && name != "zqv-read" && name != "zqv-write" && name != "zqv-control")
      continue;
    std::ifstream schedstat(task.path() / "schedstat");
    double runNs = 0;
    if (schedstat >> runNs) total += runNs / 1e9;
  }
  return total;
}

void Row(const std::string& figure, double value, const std::string& unit, const std::string& peer,
         double ratio) {
  std::printf("ROW\t%s\t%.3f\t%s\t%s\t%.3f\n", figure.c_str(), value, unit.c_str(), peer.c_str(),
              ratio);
  std::fflush(stdout);
}

bool Pump(std::vector<int>& done, std::size_t want, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto total = [&] {
    std::size_t t = 0;
    for (int d : done) t += static_cast<std::size_t>(d);
    return t;
  };
  while (total() < want) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (zqv::WaitMessage(500)) zqv::ProcessMessages();
  }
  return true;
}

void RunLines(int lines, int seconds, const fs::path& dir, const std::string& voice) {
  const std::size_t threads0 = Count("/proc/self/task");
  const std::size_t fds0 = Count("/proc/self/fd");
  std::vector<std::unique_ptr<zqv::sim::SimModem>> sims;
  std::vector<std::unique_ptr<zqv::TZQV>> modems;
  std::vector<int> done(static_cast<std::size_t>(lines), 0);
  for (int i = 0; i < lines; ++i) {
    sims.push_back(std::make_unique<zqv::sim::SimModem>(zqv::sim::Scenario{},
                                                        zqv::sim::PortOptions{dir, 100 + i}));
    auto modem = std::make_unique<zqv::TZQV>(nullptr);
    modem->SetCommPort(100 + i);
    modem->SetOnComplete([&done, i](zqv::TObject*) { ++done[static_cast<std::size_t>(i)]; });
    modems.push_back(std::move(modem));
  }
  for (auto& m : modems) m->OpenPort(true);
  if (!Pump(done, static_cast<std::size_t>(lines), std::chrono::seconds(60))) {
    std::fprintf(stderr, "%d lines: open did not complete\n", lines);
    return;
  }
  for (auto& m : modems) m->Dial("5551234");
  Pump(done, 2u * static_cast<std::size_t>(lines), std::chrono::seconds(60));
  const std::size_t threads = Count("/proc/self/task") - threads0;
  const std::size_t fds = Count("/proc/self/fd") - fds0;
  const double cpu0 = LibraryCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto& m : modems) m->PlayFiles(voice, (seconds + 30) * 1000);
  Pump(done, 3u * static_cast<std::size_t>(lines), std::chrono::seconds(seconds + 60));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = LibraryCpuSeconds() - cpu0;
  int late = 0, bad = 0;
  long maxGapUs = 0;
  for (auto& s : sims) {
    s->WaitForTransmitEnd(std::chrono::milliseconds(5000));
    for (const auto& t : s->Snapshot().transmits) {
      late += t.lateFrames;
      bad += t.badFrames;
      maxGapUs = std::max<long>(maxGapUs, static_cast<long>(t.maxGap.count()));
    }
  }
  const std::string n = std::to_string(lines) + " line" + (lines == 1 ? "" : "s");
  Row(n + ": play of a " + std::to_string(seconds) + " s file took", wall, "s",
      "its length: " + std::to_string(seconds) + " s", wall / seconds);
  Row(n + ": gaps longer than a frame", late, "gaps", "goal 0", 0);
  Row(n + ": longest gap between frames", static_cast<double>(maxGapUs) / 1000.0, "ms",
      "one frame: 20 ms", static_cast<double>(maxGapUs) / 20000.0);
  Row(n + ": library CPU per line", 100.0 * cpu / wall / lines, "% of a core", "goal 0.5%",
      (100.0 * cpu / wall / lines) / 0.5);
  Row(n + ": threads per line", static_cast<double>(threads) / lines, "threads",
      "4 library + 1 simulator", 0);
  Row(n + ": descriptors per line", static_cast<double>(fds) / lines, "fds",
      "all " + std::to_string(Count("/proc/self/fd")) + " of 1024", 0);
  if (bad != 0) std::fprintf(stderr, "%d lines: %d bad frames\n", lines, bad);
  for (auto& m : modems) m->OpenPort(false);
  Pump(done, 4u * static_cast<std::size_t>(lines), std::chrono::seconds(60));
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1, 8, 32, 128};
  std::string pattern = (fs::temp_directory_path() / "zqv-lines-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  setenv("ZQV_PORTS", dir.c_str(), 1);
  const std::string voice = (dir / "voice.gsm").string();
  std::ofstream(voice, std::ios::binary) << std::string(33 * 50 * seconds, '\xd7');
  for (int lines : counts) RunLines(lines, seconds, dir, voice);
  fs::remove_all(dir);
  return 0;
}
