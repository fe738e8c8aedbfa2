#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>

#include "modemsim/session/sim_modem.h"
#include "tests/peers/efax/peer_process.h"
#include "tests/support/g3_pages.h"
#include "tests/support/temp_dir.h"

// Debian's efax, a class 2 and class 2.0 fax program written by others, sends a page through
// the simulated modem and receives one from it. It is run as a black box: what it logs, its
// exit status and the pages decoded are what the tests look at.

namespace zqv::peers {
namespace {

using namespace std::chrono_literals;
using testing_support::Bitmap;

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small page at fine resolution: a few blocks, about 1700 bytes with efax's header.
Bitmap SmallPage() {
  Bitmap page{1728, 64, {}};
  page.bits.assign(page.RowBytes() * 64, 0);
  for (int y = 8; y < 56; ++y) {
    for (int x = 100; x < 1400; ++x) {
      const bool black = (x / 100 + y / 16) % 2 == 0 || y == 30;
      if (black)
        page.bits[page.RowBytes() * static_cast<std::size_t>(y) + x / 8] |=
            static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
  }
  return page;
}

// The page as a PBM file (P4: rows packed, leftmost pixel in the high bit, 1 black).
void WritePbm(const std::filesystem::path& file, const Bitmap& page) {
  std::ofstream out(file, std::ios::binary);
  out << "P4\n" << page.width << " " << page.rows << "\n";
  out.write(reinterpret_cast<const char*>(page.bits.data()),
            static_cast<std::streamsize>(page.bits.size()));
}

// The last rows of a page, from `first` on.
Bitmap RowsFrom(const Bitmap& page, int first) {
  Bitmap tail{page.width, page.rows - first, {}};
  tail.bits.assign(page.bits.begin() + static_cast<std::ptrdiff_t>(page.RowBytes() * first),
                   page.bits.end());
  return tail;
}

struct EfaxCase {
  const char* name;
  const char* option;  // efax's -o: 0 class 2.0, 2 class 2
};

void PrintTo(const EfaxCase& c, std::ostream* os) {
  *os << c.name;
}

class EfaxPeer : public ::testing::TestWithParam<EfaxCase> {
 protected:
  void SetUp() override {
    efax_ = FindProgram("efax");
    fax2tiff_ = FindProgram("fax2tiff");
    if (!efax_ || !fax2tiff_)
      GTEST_SKIP() << "efax or fax2tiff is not installed (efax, libtiff-tools)";
    // efax times a page in whole seconds: a page done within one second makes it divide by
    // zero, and a rate above the session's is a flow control failure to it. So the line runs
    // a little slower than real time, and the page takes just over a second on it.
    scenario_.faxPaced = true;
    scenario_.faxTimeScale = 1.3;
    scenario_.faxDial.delay = 20ms;
    scenario_.answer.delay = 20ms;
  }

  // Runs efax on the modem's terminal; its exit status, its log in log_.
  std::optional<int> RunEfax(sim::SimModem& modem, std::vector<std::string> args) {
    std::vector<std::string> all = {
        efax_->string(), "-d", modem.DevicePath(), std::string("-o") + GetParam().option, "-v",
        "ewinc"};
    all.insert(all.end(), args.begin(), args.end());
    PeerProcess efax(all, dir_.Path() / "efax.out", dir_.Path() / "efax.err", {}, dir_.Path());
    const auto status = efax.Wait(60s);
    log_ = FileText(dir_.Path() / "efax.err");
    return status;
  }

  std::optional<std::filesystem::path> efax_;
  std::optional<std::filesystem::path> fax2tiff_;
  testing_support::TempDir dir_{"zqv-efax"};
  sim::Scenario scenario_;
  std::string log_;
};

TEST_P(EfaxPeer, SendsAPageAtFineResolutionThatArrivesPixelForPixel) {
  const Bitmap page = SmallPage();
  // efax's own converter makes the fax file, at fine resolution.
  WritePbm(dir_.Path() / "page.pbm", page);
  const auto efix = FindProgram("efix");
  ASSERT_TRUE(efix);
  PeerProcess convert({efix->string(), "-i", "pbm", "-o", "tiffg3", "-r", "204x196",
                       (dir_.Path() / "page.pbm").string()},
                      dir_.Path() / "page.tif", dir_.Path() / "efix.err");
  ASSERT_EQ(convert.Wait(20s), 0);
  sim::SimModem modem(scenario_);
  ASSERT_EQ(RunEfax(modem, {"-h", "", "-t", "5551234", "page.tif"}), 0) << log_;
  EXPECT_EQ(log_.find("Error"), std::string::npos) << log_;
  EXPECT_EQ(log_.find("failed"), std::string::npos) << log_;
  // It took the session the modem reported on the page's CONNECT, fine resolution kept.
  EXPECT_NE(log_.find("session 196lpi 14.4kbps"), std::string::npos) << log_;
  EXPECT_NE(log_.find("remote ID -> \"+1 555 0199\""), std::string::npos) << log_;
  EXPECT_EQ(log_.find("reducing"), std::string::npos) << log_;

  const sim::Recording r = modem.Snapshot();
  ASSERT_EQ(r.pages.size(), 1u);
  { std::ofstream(dir_.Path() / "kept.g3", std::ios::binary) << r.pages[0].data; }
  PeerProcess decode({fax2tiff_->string(), "-o", (dir_.Path() / "kept.tif").string(),
                      (dir_.Path() / "kept.g3").string()},
                     dir_.Path() / "fax2tiff.out", dir_.Path() / "fax2tiff.err");
  ASSERT_EQ(decode.Wait(20s), 0);
  const auto kept = testing_support::DecodeTiff(dir_.Path() / "kept.tif");
  ASSERT_EQ(kept.size(), 1u);
  // "sent H+N lines": efax's (blank) header, then the page.
  std::smatch sent;
  ASSERT_TRUE(std::regex_search(log_, sent, std::regex(R"(sent (\d+)\+(\d+) lines)"))) << log_;
  const int header = std::stoi(sent[1]);
  EXPECT_EQ(std::stoi(sent[2]), page.rows);
  // fax2tiff makes blank rows of the return to control's codes after the page.
  ASSERT_GE(kept[0].rows, header + page.rows);
  const Bitmap below = RowsFrom(kept[0], header);
  EXPECT_TRUE(std::equal(page.bits.begin(), page.bits.end(), below.bits.begin()))
      << "the page differs below efax's header";
  EXPECT_TRUE(std::all_of(below.bits.begin() + static_cast<std::ptrdiff_t>(page.bits.size()),
                          below.bits.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_P(EfaxPeer, ReceivesAPageThatIsTheCallersPixelForPixel) {
  const Bitmap page = SmallPage();
  sim::IncomingCall call;
  call.after = 0ms;
  call.rings = 50;  // efax answers as soon as it has set the modem up
  call.ringInterval = 200ms;
  call.faxPages = {sim::FaxCallPage{testing_support::CodePages({page}).at(0), false}};
  call.faxId = "+1 555 0100";
  scenario_.calls = {call};
  sim::SimModem modem(scenario_);
  ASSERT_EQ(RunEfax(modem, {"-r", "rx"}), 0) << log_;
  EXPECT_EQ(log_.find("Error"), std::string::npos) << log_;
  // Its own check of the page passed: no warning, and no retrain asked of the caller.
  EXPECT_EQ(log_.find("reception errors"), std::string::npos) << log_;
  const auto lines = modem.CommandLines();
  for (const char* rtn : {"AT+FPS=2\r", "AT+FPTS=2\r"})
    EXPECT_EQ(std::find(lines.begin(), lines.end(), rtn), lines.end()) << log_;
  EXPECT_NE(log_.find("remote ID -> \"+1 555 0100\""), std::string::npos) << log_;
  EXPECT_NE(log_.find("received " + std::to_string(page.rows) + " lines, 0 errors"),
            std::string::npos)
      << log_;
  const auto received = testing_support::DecodeTiff(dir_.Path() / "rx.001");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0] == page) << "the received page differs from the caller's";
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "rx.002")) << "one page only";
  EXPECT_EQ(modem.Snapshot().faxPagesSent, 1);
}

INSTANTIATE_TEST_SUITE_P(Classes, EfaxPeer,
                         ::testing::Values(EfaxCase{"Class20", "0"}, EfaxCase{"Class2", "2"}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace zqv::peers
