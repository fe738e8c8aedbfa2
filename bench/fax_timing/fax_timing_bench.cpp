// A class 1 fax sent while other lines of the same process play voice: how long ZQV takes
// from each of the modem's final result codes (OK, CONNECT, NO CARRIER, ERROR, +FCERROR) to
// its next command, frame or page data on the wire, measured where the simulated modem sees
// the wire, and whether the call kept to T.30 (the fax went through, no frame came in bad, the
// far end never had to repeat a frame for want of an answer). The far end is spandsp's T.30
// terminal on a line in real time.
//   zqv-bench-fax-timing [FAXES] [LINES...]   (3 faxes each with ECM and without; 0 200)
// Prints "ROW<TAB>figure<TAB>value<TAB>unit<TAB>compared with<TAB>ratio" lines.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/fax_timing/turnarounds.h"
#include "bench/fax_timing/wire_tap.h"
#include "bench/lines/process_counts.h"
#include "bench/support/paired_rounds.h"
#include "modemsim/session/sim_modem.h"
#include "tests/support/g3_pages.h"
#include "zqv/protocol/t30/page_data.h"
#include "zqv/zqv.h"

namespace {

namespace fs = std::filesystem;
using zqv::bench::Row;
using Clock = std::chrono::steady_clock;

constexpr int kFaxPort = 99;
constexpr double kGoalMs = 20;

// Pumps the notices until `done` holds; false when the limit ran out first.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    if (zqv::WaitMessage(200)) zqv::ProcessMessages();
  }
  return true;
}

// Nearest rank: the smallest value with at least `share` of the values at or below it.
double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
  return values[std::max<std::size_t>(rank, 1) - 1];
}

// The far end's frames it sent again with no frame of the terminal's between: each a wait
// that ran out (T4) or a command it had to repeat.
int RepeatedFarFrames(const std::vector<std::string>& frames) {
  int repeats = 0;
  std::string last;
  for (const std::string& f : frames) {
    if (f.starts_with("<")) {
      last.clear();
    } else if (f.starts_with(">")) {
      if (f == last) ++repeats;
      last = f;
    }
  }
  return repeats;
}

// Lines that play voice the whole time: a simulated modem and a component each.
class PlayingLines {
 public:
  PlayingLines(int count, const fs::path& dir, const std::string& voice) {
    for (int i = 0; i < count; ++i) {
      sims_.push_back(std::make_unique<zqv::sim::SimModem>(zqv::sim::Scenario{},
                                                           zqv::sim::PortOptions{dir, 100 + i}));
      auto modem = std::make_unique<zqv::TZQV>(nullptr);
      modem->SetCommPort(100 + i);
      modem->SetOnComplete([this](zqv::TObject*) { ++done_; });
      modems_.push_back(std::move(modem));
    }
    Step([](zqv::TZQV& m) { m.OpenPort(true); });
    Step([](zqv::TZQV& m) { m.Dial("5551234"); });
    for (auto& m : modems_) m->PlayFiles(voice, 3600 * 1000);
    want_ += modems_.size();  // the plays end at Stop
  }
  ~PlayingLines() {
    for (auto& m : modems_) m->Stop();
    PumpUntil([&] { return done_ >= want_; }, std::chrono::seconds(60));
    Step([](zqv::TZQV& m) { m.OpenPort(false); });
  }
  // Frames the far ends played, and frames they wanted and had not, over all lines so far.
  std::pair<long, long> Frames() const {
    long good = 0, late = 0;
    for (const auto& s : sims_) {
      for (const auto& t : s->Snapshot().transmits) {
        good += t.goodFrames;
        late += t.lateFrames;
      }
    }
    return {good, late};
  }

 private:
  void Step(const std::function<void(zqv::TZQV&)>& request) {
    for (auto& m : modems_) request(*m);
    want_ += modems_.size();
    if (!PumpUntil([&] { return done_ >= want_; }, std::chrono::seconds(120)))
      throw std::runtime_error("the playing lines did not get through their set-up");
  }
  std::vector<std::unique_ptr<zqv::sim::SimModem>> sims_;
  std::vector<std::unique_ptr<zqv::TZQV>> modems_;
  std::size_t done_ = 0;
  std::size_t want_ = 0;
};

struct FaxRun {
  bool ok = false;
  std::string error;
  std::vector<zqv::bench::Turnaround> turnarounds;
  int fcErrors = 0;
  int repeats = 0;
  int farCompletion = -1;
};

// One class 1 fax of two pages through the tap, dial to hang-up.
FaxRun SendFax(const fs::path& dir, const std::string& files, bool ecm) {
  zqv::sim::Scenario s;
  s.class1.classes = {"0", "1", "1.0", "8"};
  s.class1.receiveFile = dir / "far.tif";
  s.class1.ecm = ecm;
  s.faxDial.delay = std::chrono::milliseconds(20);
  zqv::sim::SimModem sim(s);
  FaxRun run;
  {
    zqv::bench::WireTap tap(dir, kFaxPort, sim.DevicePath());
    zqv::TZQV modem(nullptr);
    int done = 0;
    modem.SetOnComplete([&done](zqv::TObject*) { ++done; });
    modem.SetCommPort(kFaxPort);
    modem.SetFaxClass(zqv::TFaxClass::Class1);
    modem.SetLocalId("+1 555 0100");
    const auto step = [&](const std::function<void()>& request, int seconds) {
      const int before = done;
      request();
      if (!PumpUntil([&] { return done > before; }, std::chrono::seconds(seconds))) return false;
      return modem.LastError() == 0;
    };
    if (!step([&] { modem.OpenPort(true); }, 30))
      throw std::runtime_error("the fax line did not open");
    tap.Clear();  // the open's commands are no part of the call
    run.ok = step([&] { modem.FaxDial("5551234"); }, 60) &&
             step([&] { modem.SendFaxFiles(files, 300000); }, 300);
    if (!run.ok) run.error = modem.ErrorText();
    step([&] { modem.HangUp(); }, 30);
    const auto chunks = tap.Chunks();
    run.turnarounds = zqv::bench::FindTurnarounds(chunks);
    run.fcErrors = zqv::bench::CountFcErrors(chunks);
    step([&] { modem.OpenPort(false); }, 30);
  }
  sim.WaitUntil(
      [](const zqv::sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
      std::chrono::seconds(10));
  const auto calls = sim.Snapshot().class1Calls;
  if (!calls.empty()) {
    run.repeats = RepeatedFarFrames(calls[0].frames);
    run.farCompletion = calls[0].completion;
  }
  return run;
}

void RunLoad(int lines, int faxes, bool ecm, const fs::path& dir, const std::string& voice,
             const std::string& files) {
  PlayingLines playing(lines, dir, voice);
  const auto frames0 = playing.Frames();
  const auto start = Clock::now();
  std::vector<double> ms;
  int sent = 0, fcErrors = 0, repeats = 0;
  std::string worst;
  double worstMs = -1;
  for (int f = 0; f < faxes; ++f) {
    const FaxRun run = SendFax(dir, files, ecm);
    if (run.ok && run.farCompletion == 0) {
      ++sent;
    } else {
      std::fprintf(stderr, "fax %d failed: %s (far end %d)\n", f + 1, run.error.c_str(),
                   run.farCompletion);
    }
    fcErrors += run.fcErrors;
    repeats += run.repeats;
    for (const auto& t : run.turnarounds) {
      ms.push_back(t.ms);
      if (t.ms > worstMs) {
        worstMs = t.ms;
        worst = t.result + " to " + t.next;
      }
    }
  }
  const auto frames = playing.Frames();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double played = static_cast<double>(frames.first - frames0.first);
  const long late = frames.second - frames0.second;
  const std::string n = "class 1 send" + std::string(ecm ? " with ECM" : ", no ECM") + ", " +
                        std::to_string(lines) + " lines playing";
  if (ms.empty()) {
    std::fprintf(stderr, "%s: no turnaround seen\n", n.c_str());
    return;
  }
  const double p50 = Percentile(ms, 0.5);
  const double p99 = Percentile(ms, 0.99);
  Row(n + ": result code to next command or frame (median)", p50, "ms",
      std::to_string(ms.size()) + " turnarounds in " + std::to_string(faxes) + " faxes", "-");
  Row(n + ": result code to next command or frame (99th percentile)", p99, "ms",
      "goal " + std::to_string(static_cast<int>(kGoalMs)) + " ms; longest " +
          std::to_string(worstMs) + " ms (" + worst + ")",
      p99 / kGoalMs);
  Row(n + ": faxes that went through", sent, "faxes", "of " + std::to_string(faxes),
      static_cast<double>(sent) / faxes);
  Row(n + ": +FCERROR and frames the far end repeated", fcErrors + repeats, "events",
      "goal 0 (" + std::to_string(fcErrors) + " +FCERROR, " + std::to_string(repeats) + " repeats)",
      "-");
  if (lines > 0) {
    // A frame every 20 ms on every line while the faxes ran.
    const double expected = seconds * 50 * lines;
    Row(n + ": voice frames the playing lines played", played, "frames",
        "a frame every 20 ms on each line for " + std::to_string(seconds) + " s",
        played / expected);
    Row(n + ": voice frames the playing lines wanted and had not", static_cast<double>(late),
        "frames", "goal 0", "-");
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    zqv::bench::RaiseDescriptorLimit();
    const int faxes = argc > 1 ? std::atoi(argv[1]) : 3;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {0, 200};
    std::string pattern = (fs::temp_directory_path() / "zqv-fax-timing-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    setenv("ZQV_PORTS", dir.c_str(), 1);
    const std::string voice = (dir / "voice.gsm").string();
    std::ofstream(voice, std::ios::binary) << std::string(33 * 50 * 3600, '\xd7');
    std::string files;
    for (int p = 0; p < 2; ++p) {
      const auto file = dir / ("p" + std::to_string(p) + ".fax");
      const auto page = zqv::testing_support::PatternPage(5 + p, 200);
      std::ofstream(file, std::ios::binary)
          << zqv::t30::WithRtc(zqv::testing_support::CodePages({page}).front(), false);
      files += (p ? "," : "") + file.string();
    }
    for (const bool ecm : {false, true})
      for (const int lines : counts) RunLoad(lines, faxes, ecm, dir, voice, files);
    fs::remove_all(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqv-bench-fax-timing: %s\n", e.what());
    return 1;
  }
  return 0;
}
