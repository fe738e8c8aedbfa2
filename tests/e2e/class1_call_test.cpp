// Class 1 fax calls carried out by the library's own control procedure on the simulator's class
// 1 modem, whose far end is spandsp's fax machine: an implementation ours shares nothing with.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "modemsim/session/sim_modem.h"
#include "tests/support/g3_pages.h"
#include "tests/support/ports_dir.h"
#include "tests/support/sanitized_build.h"
#include "tests/support/temp_dir.h"
#include "zqv/faxfile/fax_tiff.h"
#include "zqv/link/modem.h"
#include "zqv/os/event.h"
#include "zqv/protocol/hangup_status.h"
#include "zqv/protocol/t30/page_data.h"
#include "zqv/worker/class1_fax.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using t30::TServiceClass;
using testing_support::Bitmap;

constexpr int kCom = 7;

class Class1Fax : public testing::Test {
 protected:
  void Start(sim::Class1Settings settings) {
    sim::Scenario scenario;
    scenario.framePeriod = 5ms;
    scenario.faxDial.delay = 10ms;
    settings.classes = {"0", "1", "1.0", "8"};
    settings.lineSpeed = ::testing_support::kSanitizedBuild ? 5 : 10;  // see sanitized_build.h
    scenario.class1 = std::move(settings);
    sim = std::make_unique<sim::SimModem>(
        scenario, sim::PortOptions{testing_support::PrivatePortsDir(), kCom},
        [](const sim::LogEntry& e) {
          if (!getenv("ZQV_DEBUG")) return;
          std::string t = e.text;
          if (t.size() > 80) t = t.substr(0, 80) + "...";
          for (char& ch : t)
            if (ch == '\r' || ch == '\n') ch = '|';
          fprintf(stderr, "%d %s\n", int(e.kind), t.c_str());
        });
    modem = std::make_unique<TModem>(testing_support::PrivateLockDir());
    modem->SetPortName("COM" + std::to_string(kCom));
    modem->SetSettings("38400,n,8,1");
    ASSERT_TRUE(modem->Open());
    fax = std::make_unique<TClass1Fax>(*modem, stop, nullptr);
    TClass1Port(*modem, stop, nullptr).Command("ATE0", 2000);
    if (getenv("ZQV_DEBUG")) {
      TClass1Port(*modem, stop, nullptr).Command("AT+FCLASS=1", 2000);
      TClass1Port(*modem, stop, nullptr).Command("AT+FTH=?", 2000);
      TClass1Port(*modem, stop, nullptr).Command("AT+FRH=?", 2000);
    }
  }
  void End() {
    TClass1Port(*modem, stop, nullptr).Command("ATH", 2000);
    ASSERT_TRUE(sim->WaitUntil(
        [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
        10s));
    far = sim->Snapshot().class1Calls[0];
    fax.reset();
    modem->Close();
    modem.reset();
    sim.reset();
  }

  TEvent stop;
  std::unique_ptr<sim::SimModem> sim;
  std::unique_ptr<TModem> modem;
  std::unique_ptr<TClass1Fax> fax;
  sim::Class1Call far;
};

const std::vector<Bitmap>& Pages() {
  static const std::vector<Bitmap> pages{testing_support::PatternPage(1, 120),
                                         testing_support::PatternPage(2, 90)};
  return pages;
}

std::size_t Count(const std::vector<std::string>& frames, const std::string& prefix) {
  return static_cast<std::size_t>(std::count_if(
      frames.begin(), frames.end(), [&](const auto& f) { return f.rfind(prefix, 0) == 0; }));
}

// A page file as zqv-faxpage writes one: libtiff's strip, which holds no RTC, with its RTC.
std::string PageFile(const Bitmap& page) {
  return t30::WithRtc(testing_support::CodePages({page}).front(), false);
}

TEST_F(Class1Fax, TwoPagesGoOutAndDecodeAsTheyWere) {
  struct TCase {
    const char* name;
    TServiceClass serviceClass;
    bool ecm;
    int failTrainings;
    int rtnPages;
    std::vector<int> spoilDataFrames = {};
  };
  const TCase cases[] = {
      {"class 1", TServiceClass::Class1, false, 0, 0},
      {"class 1.0 with ECM", TServiceClass::Class1_0, true, 0, 0},
      {"first training refused", TServiceClass::Class1, false, 1, 0},
      {"first page answered RTN", TServiceClass::Class1_0, false, 0, 1},
      {"ECM frames spoilt on both pages are sent again",
       TServiceClass::Class1,
       true,
       0,
       0,
       {2, 5, 30}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    sim::Class1Settings settings;
    settings.receiveFile = dir.Path() / "in.tif";
    settings.ecm = c.ecm;
    settings.failTrainings = c.failTrainings;
    settings.rtnPages = c.rtnPages;
    settings.spoilDataFrames = c.spoilDataFrames;
    Start(settings);
    ASSERT_TRUE(fax->Dial(c.serviceClass, "ATD5551234", "+1 555 0100")) << fax->ErrorText();
    // The page files joined, as the component hands them over: told apart by their RTC.
    ASSERT_TRUE(fax->Send(PageFile(Pages()[0]) + PageFile(Pages()[1]))) << fax->ErrorText();
    EXPECT_EQ(fax->RemoteId(), "+1 555 0199");
    EXPECT_EQ(fax->Pages(), 2);
    End();
    EXPECT_EQ(far.completion, 0) << far.completionText;
    EXPECT_EQ(far.remoteId, "+1 555 0100");
    EXPECT_EQ(Count(far.frames, "<PPS") > 0, c.ecm);
    // Frames 2 and 5 are of one block: one request names both; frame 30 is of the second page (the
    // pages go as MR: 22 frames, then the two sent again).
    EXPECT_EQ(Count(far.frames, "~FCD"), c.spoilDataFrames.size());
    EXPECT_EQ(Count(far.frames, ">PPR"), c.spoilDataFrames.empty() ? 0u : 2u);
    // The far end keeps a page it answered RTN as well: the page sent again follows it.
    std::vector<Bitmap> expected = Pages();
    if (c.rtnPages > 0) expected.insert(expected.begin(), Pages()[0]);
    EXPECT_EQ(testing_support::DecodeTiff(settings.receiveFile), expected);
  }
}

TEST_F(Class1Fax, TwoPagesComeInAndDecodeAsTheyWere) {
  struct TCase {
    const char* name;
    bool ecm;
    std::vector<int> dropFrames;  // counted among every frame the far end sends
  };
  const TCase cases[] = {
      {"no ECM", false, {}},
      {"ECM", true, {}},
      // Its TSI and DCS come first: frames 5 and 9 are data frames of the first page.
      {"ECM frames lost on the line are asked for again", true, {5, 9}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    sim::Class1Settings settings;
    settings.sendFile = dir.Path() / "out.tif";
    settings.ecm = c.ecm;
    settings.dropFrames = c.dropFrames;
    testing_support::WriteG3Tiff(settings.sendFile, Pages());
    Start(settings);
    ASSERT_TRUE(fax->Answer(TServiceClass::Class1_0, "+1 555 0123")) << fax->ErrorText();
    std::vector<FaxTiffPage> kept;
    ASSERT_TRUE(fax->Receive([&](const FaxTiffPage& page) { kept.push_back(page); }))
        << fax->ErrorText();
    EXPECT_EQ(fax->RemoteId(), "+1 555 0199");
    EXPECT_EQ(fax->Pages(), 2);
    const auto file = dir.Path() / "in.tif";
    const std::vector<std::uint8_t> tiff = MakeFaxTiff(kept);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(tiff.data()),
               static_cast<std::streamsize>(tiff.size()));
    EXPECT_EQ(testing_support::DecodeTiff(file), Pages());
    End();
    EXPECT_TRUE(far.farEndCalled);
    EXPECT_EQ(far.completion, 0) << far.completionText;
    EXPECT_EQ(far.remoteId, "+1 555 0123");
    EXPECT_EQ(Count(far.frames, ">PPS") > 0, c.ecm);
    // On a slow machine a frame the far end repeats may take a place in the count: every lost
    // data frame is asked for again all the same.
    EXPECT_EQ(Count(far.frames, "-"), c.dropFrames.size());
    EXPECT_EQ(Count(far.frames, "<PPR") > 0, Count(far.frames, "-FCD") > 0);
    if (!c.dropFrames.empty()) {
      EXPECT_GT(Count(far.frames, "-FCD"), 0u);
    }
  }
}

TEST_F(Class1Fax, FailuresReadAsAClass20ModemWouldReportThem) {
  {
    SCOPED_TRACE("every training refused");
    testing_support::TempDir dir;
    sim::Class1Settings settings;
    settings.receiveFile = dir.Path() / "in.tif";
    settings.ecm = false;
    settings.failTrainings = 100;
    Start(settings);
    EXPECT_FALSE(fax->Dial(TServiceClass::Class1, "ATD5551234", ""));
    EXPECT_EQ(fax->ErrorText(), HangupText("+FHS:27\r\n"));
    End();
  }
  {
    SCOPED_TRACE("nobody answers");
    Start({});
    EXPECT_FALSE(fax->Dial(TServiceClass::Class1, "ATD5551234", ""));
    EXPECT_EQ(fax->ErrorText(), "No carrier");
    fax.reset();
    modem->Close();
  }
}

}  // namespace
}  // namespace zqv
