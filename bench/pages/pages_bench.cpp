// The time a class 1 send takes to ready one page for its DCS, between the far end's CFR and
// the page's carrier (the far end waits there with its T2 timer, 6 s). The "pages" counter is
// pages readied per second of CPU.
#include <benchmark/benchmark.h>

#include <string>

#include "zqv/faxfile/t4_coder.h"
#include "zqv/worker/class1_pages.h"

namespace {

// A full page, 2292 rows of 1728 pixels, MH as the CLI codes it: lines of text (strokes two or
// three pixels wide, about 150 changes a row), or a diffused photo (a change every other pixel
// or so), the densest page a document makes.
std::string PageFile(bool photo) {
  zqv::TBilevelPage page(1728, 2292);
  for (int y = 0; y < page.Rows(); ++y) {
    if (!photo && y % 40 >= 24) continue;  // the space between lines of text
    for (int x = 100; x < 1628; ++x) {
      const bool black = photo ? (x * 7 + y * 3) % 11 < 4 : (x + y / 5) % 11 < 3 && (x / 60) % 2;
      if (black) page.SetBlack(x, y);
    }
  }
  return zqv::EncodeT4Page(page, {});
}

void Ready(benchmark::State& state, bool photo, bool fine, bool twoDimensional) {
  const std::string data = PageFile(photo);
  zqv::t30::TSettings dcs;
  dcs.Rate = zqv::t30::TRate::V17_14400;
  dcs.Fine = fine;
  dcs.TwoDimensional = twoDimensional;
  dcs.ScanTimeMs = 10;
  for (auto _ : state) benchmark::DoNotOptimize(zqv::Class1PageData(data, dcs));
  state.counters["pages"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(Ready, TextMhFineAsItIs, false, true, false);
BENCHMARK_CAPTURE(Ready, TextMrFine, false, true, true);
BENCHMARK_CAPTURE(Ready, TextMrNormal, false, false, true);
BENCHMARK_CAPTURE(Ready, PhotoMhFineAsItIs, true, true, false);
BENCHMARK_CAPTURE(Ready, PhotoMrFine, true, true, true);
BENCHMARK_CAPTURE(Ready, PhotoMrNormal, true, false, true);

}  // namespace

BENCHMARK_MAIN();
