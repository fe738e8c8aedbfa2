// efax's class 1 driver (a T.30 of its own, in a Debian package) against the simulated class 1
// modem, whose far end is spandsp's T.30 fax machine: the simulator must carry a whole call
// between two independent implementations, faults included.

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "modemsim/session/sim_modem.h"
#include "peer_process.h"
#include "tests/support/g3_pages.h"
#include "tests/support/temp_dir.h"

namespace zqv::peers {
namespace {

using namespace std::chrono_literals;
using sim::Class1Call;
using testing_support::Bitmap;

// The line runs this many times faster than real time. efax divides by the whole seconds a
// page took, so a page must last at least one second: its pages are about 16 kB, three seconds
// of line at 14400 bit/s. efax keeps its timers in real time while the far end's run in line
// time, so its T4 (3 s) and T2 (6 s) shrink with the speed, and efax, slow to answer on a
// loaded machine, must still answer within them: at 6 it missed them now and then.
constexpr int kLineSpeed = 3;
constexpr int kFaultLineSpeed = 2;
constexpr int kTopMargin = 40;  // blank lines at the top of a page, for efax's header

Bitmap Rows(const Bitmap& page, int from, int count) {
  Bitmap part{page.width, count, {}};
  const auto begin = page.bits.begin() + static_cast<std::ptrdiff_t>(page.RowBytes() * from);
  part.bits.assign(begin, begin + static_cast<std::ptrdiff_t>(page.RowBytes() * count));
  return part;
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class EfaxClass1 : public ::testing::Test {
 protected:
  void SetUp() override {
    efax_ = FindProgram("efax");
    efix_ = FindProgram("efix");
    if (!efax_ || !efix_) GTEST_SKIP() << "efax or efix is not installed (Debian package efax)";
  }

  // A page of text of its own per seed, made by efax's own converter, blank at the top.
  std::filesystem::path Page(int seed) {
    const auto text = dir_.Path() / ("page" + std::to_string(seed) + ".txt");
    {
      std::ofstream out(text);
      for (int line = 1; line <= 24; ++line) {
        out << "Page " << seed << " line " << line << ":";
        for (int word = 0; word < 8; ++word)
          out << " " << std::hex << (seed * 7919 + line * 104729 + word * 31337) % 65536
              << std::dec;
        out << "\n";
      }
    }
    const auto tif = dir_.Path() / ("page" + std::to_string(seed) + ".tif");
    PeerProcess efix({efix_->string(), "-i", "text", "-o", "tiffg3", "-r", "204x98", "-d", "0,0.4",
                      "-n", tif.string(), text.string()},
                     dir_.Path(), dir_.Path() / "efix.log");
    EXPECT_EQ(efix.Wait(20s), 0) << ReadText(dir_.Path() / "efix.log");
    return tif;
  }

  sim::Scenario Modem() const {
    sim::Scenario s;
    s.class1.classes = {"0", "1", "1.0", "8"};
    s.class1.lineSpeed = kLineSpeed;
    s.class1.receiveFile = dir_.Path() / "far.tif";
    s.faxDial.delay = s.answer.delay = 20ms;
    return s;
  }

  // Runs efax on the modem's port to the end; its exit status.
  int RunEfax(sim::SimModem& modem, std::vector<std::string> args) {
    args.insert(args.begin(), {efax_->string(), "-d", modem.DevicePath(), "-o1", "-v", "ewin"});
    PeerProcess efax(args, dir_.Path(), dir_.Path() / "efax.log");
    const int status = efax.Wait(90s);
    log_ = ReadText(dir_.Path() / "efax.log");
    return status;
  }

  // Sends the pages with efax and returns what the far end did.
  Class1Call SendPages(const sim::Scenario& scenario,
                       const std::vector<std::filesystem::path>& pages) {
    std::vector<std::string> args = {"-l", "+1 555 0100", "-t", "5551234"};
    for (const auto& page : pages) args.push_back(page.string());
    sim::SimModem modem(scenario);
    EXPECT_EQ(RunEfax(modem, args), 0) << log_;
    EXPECT_TRUE(modem.WaitUntil(
        [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
        10s));
    const auto calls = modem.Snapshot().class1Calls;
    return calls.empty() ? Class1Call{} : calls[0];
  }

  // Each kept page is its source below efax's header. efax reports "sent H+N lines" for each
  // page it sends: its H header lines, then the last N lines of the page (it leaves out blank
  // lines at the top).
  void ExpectPagesBelowHeader(const std::vector<Bitmap>& kept, const std::vector<Bitmap>& sources) {
    std::vector<std::pair<int, int>> lines;
    const std::regex report(R"(sent (\d+)\+(\d+) lines)");
    for (auto it = std::sregex_iterator(log_.begin(), log_.end(), report);
         it != std::sregex_iterator(); ++it)
      lines.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    ASSERT_EQ(lines.size(), sources.size()) << log_;
    ASSERT_EQ(kept.size(), sources.size());
    for (std::size_t p = 0; p < sources.size(); ++p) {
      SCOPED_TRACE("kept page " + std::to_string(p + 1));
      const auto [header, body] = lines[p];
      const Bitmap& source = sources[p];
      ASSERT_EQ(kept[p].rows, header + body);
      ASSERT_LE(body, source.rows);
      const int left = source.rows - body;
      ASSERT_LE(left, kTopMargin);  // only blank lines were left out
      EXPECT_TRUE(Rows(kept[p], header, body) == Rows(source, left, body));
    }
  }

  std::vector<std::string> Frames(const Class1Call& call) const { return call.frames; }

  testing_support::TempDir dir_{"zqv-efax-class1"};
  std::optional<std::filesystem::path> efax_;
  std::optional<std::filesystem::path> efix_;
  std::string log_;
};

std::vector<Bitmap> Decode(const std::vector<std::filesystem::path>& files) {
  std::vector<Bitmap> pages;
  for (const auto& file : files) pages.push_back(testing_support::DecodeTiff(file).at(0));
  return pages;
}

TEST_F(EfaxClass1, PagesEfaxSendsArriveAtTheFarEndAsTheyLeft) {
  const std::vector<std::filesystem::path> pages = {Page(1), Page(2)};
  const Class1Call call = SendPages(Modem(), pages);
  EXPECT_EQ(call.completion, 0) << call.completionText;
  EXPECT_EQ(call.pagesReceived, 2);
  EXPECT_EQ(call.remoteId, "+1 555 0100");
  ExpectPagesBelowHeader(testing_support::DecodeTiff(dir_.Path() / "far.tif"), Decode(pages));
}

TEST_F(EfaxClass1, PagesTheFarEndSendsAreReceivedByEfax) {
  const std::vector<Bitmap> pages = Decode({Page(3), Page(4)});
  sim::Scenario s = Modem();
  s.class1.sendFile = dir_.Path() / "send.tif";
  testing_support::WriteG3Tiff(s.class1.sendFile, pages);
  sim::SimModem modem(s);
  ASSERT_EQ(RunEfax(modem, {"-r", "in"}), 0) << log_;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto file = dir_.Path() / ("in.00" + std::to_string(p + 1));
    ASSERT_TRUE(std::filesystem::exists(file)) << log_;
    const auto got = testing_support::DecodeTiff(file);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0] == pages[p]) << "page " << p + 1;
  }
  ASSERT_TRUE(modem.WaitUntil(
      [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
      10s));
  const Class1Call call = modem.Snapshot().class1Calls[0];
  EXPECT_TRUE(call.farEndCalled);
  EXPECT_EQ(call.pagesSent, 2);
}

// The far end's faults, and how a sender that keeps to T.30 gets past each.
struct Fault {
  const char* name;
  int failTrainings = 0;
  int rtnPages = 0;
  std::vector<int> dropFrames;
  std::vector<std::string> expected;  // a run of the far end's frames
  std::vector<int> keptPages;         // the source page each kept page shows
  bool completes = true;              // the far end's phase E reports success
};

void PrintTo(const Fault& c, std::ostream* os) {
  *os << c.name;
}

class EfaxClass1Fault : public EfaxClass1, public ::testing::WithParamInterface<Fault> {};

TEST_P(EfaxClass1Fault, SenderGetsPastIt) {
  const Fault& c = GetParam();
  sim::Scenario s = Modem();
  // A slower line still: efax's retrain after RTN or FTT, and the page after it, must come
  // within the far end's T2 on a loaded machine too.
  s.class1.lineSpeed = kFaultLineSpeed;
  s.class1.failTrainings = c.failTrainings;
  s.class1.rtnPages = c.rtnPages;
  s.class1.dropFrames = c.dropFrames;
  const std::vector<std::filesystem::path> files = {Page(5), Page(6)};
  const std::vector<Bitmap> pages = Decode(files);
  const Class1Call call = SendPages(s, files);
  if (c.completes) {
    EXPECT_EQ(call.completion, 0) << call.completionText;
  }
  const auto& f = call.frames;
  EXPECT_NE(std::search(f.begin(), f.end(), c.expected.begin(), c.expected.end()), f.end())
      << ::testing::PrintToString(f);
  std::vector<Bitmap> sources;
  for (const int p : c.keptPages) sources.push_back(pages[static_cast<std::size_t>(p)]);
  ExpectPagesBelowHeader(testing_support::DecodeTiff(dir_.Path() / "far.tif"), sources);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EfaxClass1Fault,
    ::testing::Values(
        // Refused training: the sender trains again and goes on.
        Fault{"Ftt", 1, 0, {}, {">FTT", "<TSI", "<DCS", ">CFR"}, {0, 1}},
        // RTN: the page goes again after a new training.
        Fault{"Rtn", 0, 1, {}, {"<MPS", ">RTN", "<TSI", "<DCS", ">CFR"}, {0, 0, 1}},
        // Its first DIS lost (its second frame): it sends its id and DIS again, and the call
        // goes on (spandsp has reported the first attempt's timeout as its result by then).
        Fault{"LostDis", 0, 0, {2}, {">CSI", "-DIS", ">CSI", ">DIS", "<TSI"}, {0, 1}, false}),
    [](const ::testing::TestParamInfo<Fault>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zqv::peers
