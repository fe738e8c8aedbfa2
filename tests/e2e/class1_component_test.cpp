// Class 1 fax through the component, on a modem that has no class 2.0 (0, 1, 1.0 and 8, as the
// Conexant USB modems list): with Auto the class comes from the modem's listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "tests/support/g3_pages.h"
#include "tests/support/ports_dir.h"
#include "tests/support/temp_dir.h"
#include "zqv/faxfile/fax_tiff.h"
#include "zqv/protocol/t30/page_data.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::Bitmap;

sim::Scenario Class1Only() {
  sim::Scenario s;
  s.framePeriod = 5ms;
  s.faxDial.delay = 10ms;
  s.class1.classes = {"0", "1", "1.0", "8"};
  s.class1.lineSpeed = 10;
  s.class1.ecm = false;
  return s;
}

std::vector<Bitmap> Pages() {
  return {testing_support::PatternPage(5, 100), testing_support::PatternPage(6, 70)};
}

class Class1Component : public testing_support::CallFixture {
 protected:
  Class1Component() : CallFixture(Class1Only()) {}
  void SetUp() override { ASSERT_TRUE(Open()); }
  bool Sent(const std::string& line) const {
    const auto lines = sim->CommandLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  testing_support::TempDir dir;
};

TEST_F(Class1Component, AutoSendsInClass10AndThePagesArriveAsTheyWere) {
  sim->Update([&](sim::Scenario& s) { s.class1.receiveFile = dir.Path() / "in.tif"; });
  std::string files;
  for (std::size_t i = 0; i < Pages().size(); ++i) {
    const auto file = dir.Path() / ("p" + std::to_string(i) + ".fax");
    std::ofstream(file, std::ios::binary)
        << t30::WithRtc(testing_support::CodePages({Pages()[i]}).front(), false);
    files += (i ? "," : "") + file.string();
  }
  zqv.SetLocalId("+1 555 0100");
  zqv.SetFaxClass(TFaxClass::Auto);
  ASSERT_TRUE(Run([&] { zqv.FaxDial("5551234"); }, 30s)) << zqv.ErrorText();
  // Asked, the modem lists no class 2.0: the best it has is 1.0.
  EXPECT_FALSE(Sent("AT#CLS=2.0\r"));
  EXPECT_TRUE(Sent("AT+FCLASS=?\r"));
  EXPECT_TRUE(Sent("AT+FCLASS=1.0\r"));
  ASSERT_TRUE(Run([&] { zqv.SendFaxFiles(files, 300000); }, 30s)) << zqv.ErrorText();
  EXPECT_EQ(zqv.RemoteId(), "+1 555 0199");
  ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  ASSERT_TRUE(sim->WaitUntil(
      [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
      10s));
  EXPECT_EQ(sim->Snapshot().class1Calls[0].completion, 0);
  EXPECT_EQ(testing_support::DecodeTiff(dir.Path() / "in.tif"), Pages());
}

TEST_F(Class1Component, AutoReceivesInClass10IntoTheSameTiff) {
  const auto out = dir.Path() / "out.tif";
  testing_support::WriteG3Tiff(out, Pages());
  sim->Update([&](sim::Scenario& s) { s.class1.sendFile = out; });
  zqv.SetLocalId("+1 555 0123");
  zqv.SetFaxClass(TFaxClass::Auto);
  ASSERT_TRUE(Run([&] { zqv.FaxAnswer(); }, 30s)) << zqv.ErrorText();
  const std::string in = (dir.Path() / "in.tif").string();
  ASSERT_TRUE(Run([&] { zqv.ReceiveFaxPages(in, 300000); }, 30s)) << zqv.ErrorText();
  EXPECT_EQ(zqv.PagesReceived(), 2);
  EXPECT_EQ(zqv.RemoteId(), "+1 555 0199");
  EXPECT_EQ(zqv.WrittenFile(), in);
  EXPECT_EQ(testing_support::DecodeTiff(in), Pages());
  ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  ASSERT_TRUE(sim->WaitUntil(
      [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
      10s));
  EXPECT_EQ(sim->Snapshot().class1Calls[0].remoteId, "+1 555 0123");
}

TEST_F(Class1Component, AClassTheHostAsksForIsTheOneThatRuns) {
  // Class 2.0, the default: as the component always did, no listing, the refusal is the answer.
  EXPECT_EQ(zqv.FaxClass(), TFaxClass::Class2_0);
  EXPECT_FALSE(Run([&] { zqv.FaxDial("5551234"); }));
  EXPECT_EQ(zqv.ErrorText(), "CLASS 2.0 not supported");
  EXPECT_FALSE(Sent("AT+FCLASS=?\r"));
  // Class 1 asked for: straight to it, no class 2.0 first.
  zqv.SetFaxClass(TFaxClass::Class1);
  sim->Update([&](sim::Scenario& s) { s.class1.receiveFile = dir.Path() / "in.tif"; });
  const std::size_t before = sim->CommandLines().size();
  ASSERT_TRUE(Run([&] { zqv.FaxDial("5551234"); }, 30s)) << zqv.ErrorText();
  const auto lines = sim->CommandLines();
  ASSERT_GT(lines.size(), before);
  EXPECT_EQ(lines[before], "AT+FCLASS=1\r");
  ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
}

sim::Scenario Class1OnlyV253() {
  sim::Scenario s = Class1Only();
  s.dialect = sim::Dialect::V253;
  return s;
}

class Class1ComponentV253 : public testing_support::CallFixture {
 protected:
  Class1ComponentV253() : CallFixture(Class1OnlyV253()) {}
  testing_support::TempDir dir;
};

TEST_F(Class1ComponentV253, TheItuSetAsksForTheListingFirst) {
  zqv.SetDialect(TDialect::V253);
  zqv.SetFaxClass(TFaxClass::Auto);
  zqv.SetInitString(std::string(kV253InitString));
  ASSERT_TRUE(Open());
  sim->Update([&](sim::Scenario& s) { s.class1.receiveFile = dir.Path() / "in.tif"; });
  const std::size_t before = sim->CommandLines().size();
  ASSERT_TRUE(Run([&] { zqv.FaxDial("5551234"); }, 30s)) << zqv.ErrorText();
  const auto lines = sim->CommandLines();
  ASSERT_GT(lines.size(), before + 1);
  EXPECT_EQ(lines[before], "AT+FCLASS=?\r");
  EXPECT_EQ(lines[before + 1], "AT+FCLASS=1.0\r");
  const auto page = dir.Path() / "p.fax";
  std::ofstream(page, std::ios::binary)
      << t30::WithRtc(testing_support::CodePages({Pages()[0]}).front(), false);
  ASSERT_TRUE(Run([&] { zqv.SendFaxFiles(page.string(), 300000); }, 30s)) << zqv.ErrorText();
  ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  ASSERT_TRUE(sim->WaitUntil(
      [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
      10s));
  EXPECT_EQ(testing_support::DecodeTiff(dir.Path() / "in.tif"), std::vector<Bitmap>{Pages()[0]});
}

}  // namespace
}  // namespace zqv
