// A class 1 fax call carried out by the library's own control procedure on the simulator's
// class 1 modem, whose far end is spandsp's fax machine: an implementation ours shares nothing
// with.
#include "zqv/worker/class1_call.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "modemsim/session/sim_modem.h"
#include "tests/support/g3_pages.h"
#include "tests/support/ports_dir.h"
#include "tests/support/temp_dir.h"
#include "zqv/faxfile/fax_tiff.h"
#include "zqv/link/modem.h"
#include "zqv/os/event.h"
#include "zqv/protocol/t30/hangup_codes.h"
#include "zqv/protocol/t30/page_data.h"
#include "zqv/protocol/t30/rates.h"
#include "zqv/worker/class1_port.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::Bitmap;

constexpr int kCom = 7;

class Class1Call : public testing::Test {
 protected:
  void Start(sim::Class1Settings settings) {
    sim::Scenario scenario;
    scenario.framePeriod = 5ms;
    scenario.faxDial.delay = 10ms;
    settings.classes = {"0", "1", "1.0", "8"};
    settings.lineSpeed = 10;
    scenario.class1 = std::move(settings);
    sim = std::make_unique<sim::SimModem>(
        scenario, sim::PortOptions{testing_support::PrivatePortsDir(), kCom});
    modem = std::make_unique<TModem>(testing_support::PrivateLockDir());
    modem->SetPortName("COM" + std::to_string(kCom));
    modem->SetSettings("38400,n,8,1");
    ASSERT_TRUE(modem->Open());
    port = std::make_unique<TClass1Port>(*modem, stop, nullptr);
    ASSERT_EQ(port->Command("ATE0", 2000).Result, t30::TClass1Result::Ok);
    ASSERT_EQ(port->Command("AT+FCLASS=1", 2000).Result, t30::TClass1Result::Ok);
  }
  void TearDown() override {
    port.reset();
    if (modem) modem->Close();
    sim.reset();
  }

  std::vector<t30::TRate> Rates(const std::string& query) {
    return t30::ParseModemRates(port->Command(query, 2000).Text);
  }

  TEvent stop;
  std::unique_ptr<sim::SimModem> sim;
  std::unique_ptr<TModem> modem;
  std::unique_ptr<TClass1Port> port;
};

TEST_F(Class1Call, TwoPagesGoOutAndDecodeAsTheyWere) {
  struct TCase {
    const char* name;
    int failTrainings;
    int rtnPages;
  };
  for (const TCase c : {TCase{"clean", 0, 0}, TCase{"first training refused", 1, 0},
                        TCase{"first page answered RTN", 0, 1}}) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    sim::Class1Settings settings;
    settings.receiveFile = dir.Path() / "in.tif";
    settings.ecm = false;
    settings.failTrainings = c.failTrainings;
    settings.rtnPages = c.rtnPages;
    Start(settings);
    const std::vector<Bitmap> pages{testing_support::PatternPage(1, 120),
                                    testing_support::PatternPage(2, 90)};
    std::vector<std::string> data;
    for (const std::string& page : testing_support::CodePages(pages))
      data.push_back(t30::WithRtc(page, false));

    t30::TSessionOptions options;
    options.Role = t30::TRole::Transmit;
    options.LocalId = "+1 555 0100";
    options.Rates = Rates("AT+FTM=?");
    ASSERT_FALSE(options.Rates.empty());
    TClass1Call call(*port, options);
    call.Begin("ATD5551234");
    ASSERT_EQ(call.Run(TClass1Call::TUntil::PageDue), TPortEnd::Done);
    ASSERT_FALSE(call.Ended()) << call.Code();
    call.SetPages(data);
    ASSERT_EQ(call.Run(TClass1Call::TUntil::End), TPortEnd::Done);
    EXPECT_TRUE(call.Ended());
    EXPECT_EQ(call.Code(), t30::hangup::Normal);
    EXPECT_EQ(call.Session().RemoteId(), "+1 555 0199");
    EXPECT_EQ(call.Session().Pages(), 2u);
    port->Command("ATH", 2000);
    ASSERT_TRUE(sim->WaitUntil(
        [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
        10s));
    const sim::Class1Call far = sim->Snapshot().class1Calls[0];
    EXPECT_EQ(far.completion, 0) << far.completionText;
    EXPECT_EQ(far.remoteId, "+1 555 0100");
    // The far end keeps a page it answered RTN as well: the page sent again follows it.
    std::vector<Bitmap> expected = pages;
    if (c.rtnPages > 0) expected.insert(expected.begin(), pages[0]);
    EXPECT_EQ(testing_support::DecodeTiff(settings.receiveFile), expected);
    TearDown();
  }
}

TEST_F(Class1Call, TwoPagesComeInAndDecodeAsTheyWere) {
  testing_support::TempDir dir;
  const std::vector<Bitmap> pages{testing_support::PatternPage(3, 110),
                                  testing_support::PatternPage(4, 80)};
  sim::Class1Settings settings;
  settings.sendFile = dir.Path() / "out.tif";
  settings.ecm = false;
  testing_support::WriteG3Tiff(settings.sendFile, pages);
  Start(settings);
  t30::TSessionOptions options;
  options.Role = t30::TRole::Receive;
  options.LocalId = "+1 555 0123";
  options.Rates = Rates("AT+FRM=?");
  ASSERT_EQ(port->Command("ATA", 20000).Result, t30::TClass1Result::Connect);
  TClass1Call call(*port, options);
  std::vector<FaxTiffPage> kept;
  call.SetKeepPage([&](const std::string& data, const t30::TSettings& dcs) {
    kept.push_back({data, false, dcs.TwoDimensional, dcs.Fine, t30::Pixels(dcs.Width), false});
  });
  call.Begin();
  ASSERT_EQ(call.Run(TClass1Call::TUntil::End), TPortEnd::Done);
  EXPECT_EQ(call.Code(), t30::hangup::Normal);
  EXPECT_EQ(call.Session().RemoteId(), "+1 555 0199");
  EXPECT_EQ(call.Session().Pages(), 2u);
  const auto file = dir.Path() / "in.tif";
  const std::vector<std::uint8_t> tiff = MakeFaxTiff(kept);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(tiff.data()), static_cast<std::streamsize>(tiff.size()));
  EXPECT_EQ(testing_support::DecodeTiff(file), pages);
  port->Command("ATH", 2000);
  ASSERT_TRUE(sim->WaitUntil(
      [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
      10s));
  const sim::Class1Call far = sim->Snapshot().class1Calls[0];
  EXPECT_TRUE(far.farEndCalled);
  EXPECT_EQ(far.completion, 0) << far.completionText;
  EXPECT_EQ(far.remoteId, "+1 555 0123");
}

}  // namespace
}  // namespace zqv
