// Many lines at once: N components in one process, each on its own simulated modem, all
// playing at the line pace (a 38-byte frame every 20 ms). For each N it prints what the far
// ends heard (frames that came late, the longest time between two frames), the CPU the
// library's own threads used per line, and the library's and the simulators' threads and
// descriptors per line against the process's real descriptor limit, which it first raises
// from the soft to the hard limit.
//   zqv-bench-lines [--spin US] [--chunks-ahead N] [SECONDS] [N...]   (10 s; 1 8 32 128)
// --spin: each line's link spins US us in its waits before it sleeps; --chunks-ahead: chunks
// queued behind the one being written (TModem's settings).
// Prints "ROW<TAB>figure<TAB>value<TAB>unit<TAB>compared with<TAB>ratio" lines.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/lines/process_counts.h"
#include "bench/support/paired_rounds.h"
#include "modemsim/session/sim_modem.h"
#include "zqv/link/control_thread.h"
#include "zqv/zqv.h"

namespace {

namespace fs = std::filesystem;
using zqv::bench::Row;

constexpr double kFrameMs = 20;
constexpr double kFrameBytes = 38;
// A chunk of transmit data, played out at the line pace.
constexpr double kChunkMs = static_cast<double>(zqv::kChunkSize) / kFrameBytes * kFrameMs;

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

std::string Fixed(double v, int digits = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

struct LinkOptions {
  std::uint32_t spinUs = 0;
  std::optional<std::size_t> chunksAhead;
};

void RunLines(int lines, int seconds, const fs::path& dir, const std::string& voice,
              const LinkOptions& options) {
  const std::uint32_t spinUs = options.spinUs;
  const std::size_t threads0 = zqv::bench::Threads();
  const std::size_t fds0 = zqv::bench::OpenDescriptors();
  std::vector<std::unique_ptr<zqv::sim::SimModem>> sims;
  for (int i = 0; i < lines; ++i)
    sims.push_back(std::make_unique<zqv::sim::SimModem>(zqv::sim::Scenario{},
                                                        zqv::sim::PortOptions{dir, 100 + i}));
  const std::size_t simThreads = zqv::bench::Threads() - threads0;
  const std::size_t simFds = zqv::bench::OpenDescriptors() - fds0;

  std::vector<std::unique_ptr<zqv::TZQV>> modems;
  std::vector<int> done(static_cast<std::size_t>(lines), 0);
  for (int i = 0; i < lines; ++i) {
    auto modem = std::make_unique<zqv::TZQV>(nullptr);
    modem->SetCommPort(100 + i);
    // The component has no such property; the bench sets its link's before the port opens.
    auto& link = const_cast<zqv::TModem&>(modem->Link());
    if (spinUs > 0) link.SetSpinMicroseconds(spinUs);
    if (options.chunksAhead) link.SetChunksAhead(*options.chunksAhead);
    modem->SetOnComplete([&done, i](zqv::TObject*) { ++done[static_cast<std::size_t>(i)]; });
    modems.push_back(std::move(modem));
  }
  for (auto& m : modems) m->OpenPort(true);
  if (!Pump(done, static_cast<std::size_t>(lines), std::chrono::seconds(120))) {
    std::fprintf(stderr, "%d lines: open did not complete\n", lines);
    return;
  }
  for (auto& m : modems) m->Dial("5551234");
  Pump(done, 2u * static_cast<std::size_t>(lines), std::chrono::seconds(120));
  const std::size_t libThreads = zqv::bench::Threads() - threads0 - simThreads;
  const std::size_t namedThreads = zqv::bench::LibraryThreads();
  const std::size_t inUse = zqv::bench::OpenDescriptors();
  const std::size_t libFds = inUse - fds0 - simFds;

  const double cpu0 = zqv::bench::LibraryCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto& m : modems) m->PlayFiles(voice, (seconds + 30) * 1000);
  Pump(done, 3u * static_cast<std::size_t>(lines), std::chrono::seconds(seconds + 120));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = zqv::bench::LibraryCpuSeconds() - cpu0;

  int late = 0, bad = 0, complete = 0;
  std::vector<double> gapsMs;
  for (auto& s : sims) {
    s->WaitForTransmitEnd(std::chrono::milliseconds(5000));
    const auto record = s->Snapshot();
    int frames = 0;
    double gap = 0;
    for (const auto& t : record.transmits) {
      late += t.lateFrames;
      bad += t.badFrames;
      frames += t.goodFrames;
      gap = std::max(gap, static_cast<double>(t.maxGap.count()) / 1000.0);
    }
    if (frames == static_cast<int>(1000 / kFrameMs) * seconds) ++complete;
    gapsMs.push_back(gap);
  }
  const auto gaps = zqv::bench::SpreadOf(gapsMs);
  const double perLine = static_cast<double>(lines);
  const rlimit limit = zqv::bench::DescriptorLimit();
  const double libFdsPerLine = static_cast<double>(libFds) / perLine;
  const double simFdsPerLine = static_cast<double>(simFds) / perLine;

  const std::string n =
      std::to_string(lines) + " line" + (lines == 1 ? "" : "s") +
      (spinUs > 0 ? ", " + std::to_string(spinUs) + " us spin" : "") +
      (options.chunksAhead ? ", " + std::to_string(*options.chunksAhead) + " chunks ahead" : "");
  Row(n + ": play of a " + std::to_string(seconds) + " s file took", wall, "s",
      "its length: " + std::to_string(seconds) + " s", wall / seconds);
  Row(n + ": lines that played every frame", complete, "lines", "of " + std::to_string(lines),
      complete / perLine);
  Row(n + ": frames the far end wanted and had not", late, "frames", "goal 0", "-");
  Row(n + ": longest time between frames at the far end", gaps.max, "ms",
      "one frame: 20 ms; one chunk: " + Fixed(kChunkMs) + " ms; median line " +
          Fixed(gaps.median, 3) + " ms",
      gaps.max / kChunkMs);
  Row(n + ": library CPU per line", 100.0 * cpu / wall / perLine, "% of a core", "goal 0.02%",
      (100.0 * cpu / wall / perLine) / 0.02);
  Row(n + ": library threads per line", static_cast<double>(libThreads) / perLine, "threads",
      std::to_string(namedThreads) + " named zqv-*; simulator " +
          Fixed(static_cast<double>(simThreads) / perLine) + " per line",
      "-");
  Row(n + ": library descriptors per line", libFdsPerLine, "fds",
      "simulator " + Fixed(simFdsPerLine) + " per line; all " + std::to_string(inUse) + " of " +
          std::to_string(limit.rlim_cur),
      static_cast<double>(inUse) / static_cast<double>(limit.rlim_cur));
  if (bad != 0) std::fprintf(stderr, "%d lines: %d bad frames\n", lines, bad);
  for (auto& m : modems) m->OpenPort(false);
  Pump(done, 4u * static_cast<std::size_t>(lines), std::chrono::seconds(120));
  modems.clear();
  sims.clear();
  // What the descriptor limit allows: lines with a far end in this process, as here, and a
  // server's lines whose far ends are real modems.
  if (libFdsPerLine > 0) {
    const double room = static_cast<double>(limit.rlim_cur - fds0);
    Row(n + ": lines this process could hold at its limit", room / (libFdsPerLine + simFdsPerLine),
        "lines",
        "library alone: " + Fixed(room / libFdsPerLine, 0) + " at " +
            std::to_string(limit.rlim_cur) + " descriptors",
        "-");
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const rlimit before = zqv::bench::RaiseDescriptorLimit();
    const rlimit now = zqv::bench::DescriptorLimit();
    Row("descriptor limit (soft, raised to the hard)", static_cast<double>(now.rlim_cur), "fds",
        "soft limit before: " + std::to_string(before.rlim_cur), "-");
    int first = 1;
    LinkOptions options;
    for (; first + 1 < argc; first += 2) {
      const std::string option = argv[first];
      if (option == "--spin") {
        options.spinUs = static_cast<std::uint32_t>(std::atoi(argv[first + 1]));
      } else if (option == "--chunks-ahead") {
        options.chunksAhead = static_cast<std::size_t>(std::atoi(argv[first + 1]));
      } else {
        break;
      }
    }
    const int seconds = argc > first ? std::atoi(argv[first]) : 10;
    std::vector<int> counts;
    for (int i = first + 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {1, 8, 32, 128};
    std::string pattern = (fs::temp_directory_path() / "zqv-lines-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    setenv("ZQV_PORTS", dir.c_str(), 1);
    const std::string voice = (dir / "voice.gsm").string();
    std::ofstream(voice, std::ios::binary) << std::string(33 * 50 * seconds, '\xd7');
    for (int lines : counts) RunLines(lines, seconds, dir, voice, options);
    fs::remove_all(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqv-bench-lines: %s\n", e.what());
    return 1;
  }
  return 0;
}
