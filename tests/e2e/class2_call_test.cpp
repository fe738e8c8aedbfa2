// Fax class 2, the pre-standard dialect, through the component against the simulator's class 2
// modem, in both voice sets: pages sent and received decode as they were, and a receive
// reports its far end, pages and hang-up text as class 2.0 does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "modemsim/fax/fax_call_pages.h"
#include "tests/support/call_fixture.h"
#include "tests/support/g3_pages.h"
#include "tests/support/temp_dir.h"
#include "zqv/faxfile/fax_tiff.h"
#include "zqv/protocol/t30/page_data.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::Bitmap;
using testing_support::DecodeTiff;
using testing_support::PatternPage;

struct TVoiceSetCase {
  const char* name;
  sim::Dialect simDialect;
  TDialect dialect;
  std::string init;
  const char* class20;  // the set's own selection of class 2.0
};

void PrintTo(const TVoiceSetCase& set, std::ostream* os) {
  *os << set.name;
}

const std::vector<TVoiceSetCase>& VoiceSets() {
  static const std::vector<TVoiceSetCase> sets = {
      {"hash", sim::Dialect::Hash, TDialect::Hash, "ATM0&H1&R2&I0#CLS=8#VLS=0", "AT#CLS=2.0\r"},
      {"v253", sim::Dialect::V253, TDialect::V253, std::string(kV253InitString), "AT+FCLASS=2.0\r"},
  };
  return sets;
}

std::vector<Bitmap> Pages() {
  return {PatternPage(3, 80), PatternPage(8, 50)};
}

sim::Scenario Class2Modem(const TVoiceSetCase& set) {
  sim::Scenario s;
  s.framePeriod = 5ms;
  s.faxDial.delay = 10ms;
  s.dialect = set.simDialect;
  return s;
}

// One voice set a test.
class Class2Call : public testing_support::CallFixture,
                   public testing::WithParamInterface<TVoiceSetCase> {
 protected:
  Class2Call() : CallFixture(Class2Modem(GetParam())) {
    zqv.SetDialect(GetParam().dialect);
    zqv.SetInitString(GetParam().init);
    zqv.SetFaxClass(TFaxClass::Class2);
  }
  void SetUp() override { ASSERT_TRUE(Open()) << zqv.ErrorText(); }
  bool Sent(const std::string& line) const {
    const auto lines = sim->CommandLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The page files of Pages(), each as zqv-faxpage writes one, for SendFaxFiles.
  std::string PageFiles() {
    std::string files;
    const std::vector<std::string> coded = testing_support::CodePages(Pages());
    for (std::size_t i = 0; i < coded.size(); ++i) {
      const auto file = dir.Path() / ("p" + std::to_string(i) + ".fax");
      std::ofstream(file, std::ios::binary) << t30::WithRtc(coded[i], false);
      files += (i ? "," : "") + file.string();
    }
    return files;
  }
  // What the modem kept of each page, decoded.
  std::vector<Bitmap> PagesKept() {
    std::vector<FaxTiffPage> kept;
    for (const sim::FaxPage& page : sim->Snapshot().pages) kept.push_back({.data = page.data});
    const std::vector<std::uint8_t> tiff = MakeFaxTiff(kept);
    const auto file = dir.Path() / "kept.tif";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(tiff.data()),
               static_cast<std::streamsize>(tiff.size()));
    return DecodeTiff(file);
  }

  testing_support::TempDir dir;
};

TEST_P(Class2Call, TwoPagesGoOutEachOnItsOwnAndDecodeAsTheyWere) {
  {
    zqv.SetLocalId("+1 555 0100");
    ASSERT_TRUE(Run([&] { zqv.FaxDial("5551234"); }, 30s)) << zqv.ErrorText();
    EXPECT_TRUE(Sent("AT+FCLASS=2\r"));
    EXPECT_TRUE(Sent("AT+FDCC=1,3,0,2,0\r"));
    EXPECT_TRUE(Sent("AT+FLID=\"+1 555 0100\"\r"));
    EXPECT_EQ(zqv.RemoteId(), "+1 555 0199");
    ASSERT_TRUE(Run([&] { zqv.SendFaxFiles(PageFiles(), 300000); }, 30s)) << zqv.ErrorText();
    const sim::Recording rec = sim->Snapshot();
    ASSERT_EQ(rec.pages.size(), 2u);
    for (const sim::FaxPage& page : rec.pages) EXPECT_EQ(page.endCode, '\x03');
    EXPECT_EQ(PagesKept(), Pages());
    EXPECT_TRUE(Sent("AT+FET=0\r"));
    EXPECT_TRUE(Sent("AT+FET=2\r"));
    ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  }
}

TEST_P(Class2Call, TwoPagesComeInAsTheCallerSentThem) {
  const auto source = dir.Path() / "source.tif";
  testing_support::WriteG3Tiff(source, Pages());
  struct TCase {
    const char* name;
    std::optional<std::size_t> hangUpAfterPage;
    bool result;
    std::vector<Bitmap> pages;
    const char* errorText;
  };
  const TCase cases[] = {
      {"the whole fax", std::nullopt, true, Pages(), ""},
      {"the caller hangs up after page one",
       1,
       false,
       {Pages()[0]},
       "T.30 T2 timeout, expected page not received"},
  };
  {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.name);
      sim::IncomingCall call;
      call.rings = 4;
      call.ringInterval = 500ms;
      call.faxPages = sim::LoadFaxCallPages(source);
      call.hangUpAfterPage = c.hangUpAfterPage;
      const int ringsBefore = sim->Snapshot().ringsSent;
      sim->QueueCall(call);
      ASSERT_TRUE(
          sim->WaitUntil([&](const sim::Recording& r) { return r.ringsSent > ringsBefore; }, 5s));
      ASSERT_TRUE(Run([&] { zqv.FaxAnswer(); })) << zqv.ErrorText();
      EXPECT_TRUE(Sent("AT+FCLASS=2\r"));
      EXPECT_EQ(zqv.RemoteId(), "+1 555 0100");
      const std::string received = (dir.Path() / (std::string(c.name) + ".tif")).string();
      std::filesystem::remove(received);
      EXPECT_EQ(Run([&] { zqv.ReceiveFaxPages(received, 300000); }, 30s), c.result);
      EXPECT_EQ(zqv.ErrorText(), c.errorText);
      EXPECT_EQ(zqv.PagesReceived(), static_cast<std::int32_t>(c.pages.size()));
      EXPECT_EQ(zqv.WrittenFile(), received);
      EXPECT_EQ(DecodeTiff(received), c.pages);
      ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
    }
  }
}

TEST_P(Class2Call, AutoTakesClassTwoOnlyWhenTheModemListsNothingBetter) {
  const struct {
    std::vector<std::string> classes;
    std::string chosen;
  } cases[] = {{{"0", "2", "8"}, "AT+FCLASS=2\r"}, {{"0", "2", "2.0", "8"}, GetParam().class20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    sim->Update([&](sim::Scenario& s) { s.class1.classes = c.classes; });
    zqv.SetFaxClass(TFaxClass::Auto);
    ASSERT_TRUE(Run([&] { zqv.FaxDial("5551234"); }, 30s)) << zqv.ErrorText();
    // The listing this dial asked for, and the class chosen right after it.
    const auto lines = sim->CommandLines();
    const auto listing = std::find(lines.rbegin(), lines.rend(), "AT+FCLASS=?\r");
    ASSERT_NE(listing, lines.rend());
    ASSERT_NE(listing, lines.rbegin());
    EXPECT_EQ(*std::prev(listing), c.chosen);
    ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  }
}

INSTANTIATE_TEST_SUITE_P(VoiceSets, Class2Call, testing::ValuesIn(VoiceSets()),
                         [](const testing::TestParamInfo<TVoiceSetCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace zqv
