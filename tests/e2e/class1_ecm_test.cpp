// Two-page faxes through the component in class 1 and 1.0, sent and received, with error
// correction and without (turned off by the host or not offered by the far end), in both voice
// command sets: the pages arrive as they were whichever way they crossed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "tests/support/g3_pages.h"
#include "tests/support/sanitized_build.h"
#include "tests/support/temp_dir.h"
#include "zqv/protocol/t30/page_data.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::Bitmap;

enum class TEcm { On, OffHere, OffThere };

struct TCase {
  bool v253;
  TFaxClass faxClass;
  TEcm ecm;
  bool send;
};

std::string Describe(const TCase& c) {
  return std::string(c.send ? "Send" : "Receive") +
         (c.faxClass == TFaxClass::Class1 ? "Class1" : "Class1_0") +
         (c.ecm == TEcm::On        ? "Ecm"
          : c.ecm == TEcm::OffHere ? "NoEcmHere"
                                   : "NoEcmThere") +
         (c.v253 ? "V253" : "Hash");
}

std::string Name(const testing::TestParamInfo<TCase>& info) {
  return Describe(info.param);
}

void PrintTo(const TCase& c, std::ostream* os) {
  *os << Describe(c);
}

sim::Scenario ScenarioOf(const TCase& c) {
  sim::Scenario s;
  s.framePeriod = 5ms;
  s.faxDial.delay = 10ms;
  s.class1.classes = {"0", "1", "1.0", "8"};
  s.class1.lineSpeed = ::testing_support::kSanitizedBuild ? 5 : 10;  // see sanitized_build.h
  s.class1.ecm = c.ecm != TEcm::OffThere;
  if (c.v253) s.dialect = sim::Dialect::V253;
  return s;
}

std::vector<Bitmap> Pages() {
  return {testing_support::PatternPage(7, 110), testing_support::PatternPage(8, 80)};
}

std::size_t Count(const std::vector<std::string>& frames, const std::string& name) {
  return static_cast<std::size_t>(std::count(frames.begin(), frames.end(), name));
}

class Class1Ecm : public testing_support::CallFixture, public testing::WithParamInterface<TCase> {
 protected:
  Class1Ecm() : CallFixture(ScenarioOf(GetParam())) {}
  testing_support::TempDir dir;
};

TEST_P(Class1Ecm, TwoPagesArriveAsTheyWere) {
  const TCase& c = GetParam();
  if (c.v253) {
    zqv.SetDialect(TDialect::V253);
    zqv.SetInitString(std::string(kV253InitString));
  }
  ASSERT_TRUE(Open());
  zqv.SetFaxClass(c.faxClass);
  zqv.SetFaxEcm(c.ecm != TEcm::OffHere);
  const auto in = dir.Path() / "in.tif";
  if (c.send) {
    sim->Update([&](sim::Scenario& s) { s.class1.receiveFile = in; });
    std::string files;
    for (std::size_t i = 0; i < Pages().size(); ++i) {
      const auto file = dir.Path() / ("p" + std::to_string(i) + ".fax");
      std::ofstream(file, std::ios::binary)
          << t30::WithRtc(testing_support::CodePages({Pages()[i]}).front(), false);
      files += (i ? "," : "") + file.string();
    }
    ASSERT_TRUE(Run([&] { zqv.FaxDial("5551234"); }, 30s)) << zqv.ErrorText();
    ASSERT_TRUE(Run([&] { zqv.SendFaxFiles(files, 300000); }, 60s)) << zqv.ErrorText();
  } else {
    const auto out = dir.Path() / "out.tif";
    testing_support::WriteG3Tiff(out, Pages());
    sim->Update([&](sim::Scenario& s) { s.class1.sendFile = out; });
    ASSERT_TRUE(Run([&] { zqv.FaxAnswer(); }, 30s)) << zqv.ErrorText();
    ASSERT_TRUE(Run([&] { zqv.ReceiveFaxPages(in.string(), 300000); }, 60s)) << zqv.ErrorText();
    EXPECT_EQ(zqv.PagesReceived(), 2);
  }
  EXPECT_EQ(testing_support::DecodeTiff(in), Pages());
  ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  ASSERT_TRUE(sim->WaitUntil(
      [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
      10s));
  const sim::Class1Call far = sim->Snapshot().class1Calls[0];
  EXPECT_EQ(far.completion, 0) << far.completionText;
  // The partial page signal is the mark of error correction: one per page, or none.
  const std::size_t pps = Count(far.frames, c.send ? "<PPS" : ">PPS");
  EXPECT_EQ(pps, c.ecm == TEcm::On ? 2u : 0u);
  EXPECT_EQ(Count(far.frames, c.send ? "<MPS" : ">MPS"), c.ecm == TEcm::On ? 0u : 1u);
}

std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  for (const bool v253 : {false, true})
    for (const TFaxClass faxClass : {TFaxClass::Class1, TFaxClass::Class1_0})
      for (const TEcm ecm : {TEcm::On, TEcm::OffHere, TEcm::OffThere})
        for (const bool send : {true, false}) {
          // The far end without it is shown once per direction and set.
          if (ecm == TEcm::OffThere && faxClass == TFaxClass::Class1) continue;
          cases.push_back({v253, faxClass, ecm, send});
        }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, Class1Ecm, testing::ValuesIn(Cases()), Name);

}  // namespace
}  // namespace zqv
