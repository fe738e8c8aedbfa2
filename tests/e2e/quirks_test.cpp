// A model in the table of quirks, through the component and the simulator: the open reads the
// identity and the quirk makes its records and plays end; SetQuirks(false) drives it as any
// modem, and then its record does not end.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/call_fixture.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::CallFixture;

sim::Scenario Zoom3095() {
  sim::Scenario s;
  s.dialect = sim::Dialect::V253;
  s.codecs = {sim::Codec::Ulaw};
  s.framePeriod = std::chrono::microseconds(2000);
  s.maker = "Zoom Telephonics";
  s.model = "Model 3095";
  s.endAfterDlePair = true;
  return s;
}

class QuirkyModem : public CallFixture, public testing::WithParamInterface<bool> {
 protected:
  QuirkyModem() : CallFixture(Zoom3095()) {
    zqv.SetDialect(TDialect::V253);
    zqv.SetInitString(std::string(kHashInitString));  // the default: replaced for this set
    zqv.SetQuirks(GetParam());
  }
  bool Sent(const std::string& command) const {
    const auto lines = sim->CommandLines();
    return std::find(lines.begin(), lines.end(), command + "\r") != lines.end();
  }
};

// The identity read at open picks the quirk: plays and records end as this modem wants.
TEST_P(QuirkyModem, TheOpenReadsTheIdentityAndTheQuirkEndsRecordsAndPlays) {
  const bool quirks = GetParam();
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  EXPECT_EQ(Sent("AT+GMI"), quirks);
  EXPECT_EQ(Sent("AT+GMM"), quirks);
  EXPECT_EQ(Sent("AT+GMR"), quirks);
  ASSERT_TRUE(Run([&] { zqv.Dial("5551234"); }));
  // Without the quirk the record's end code is a bare DLE !, which this modem ignores.
  const bool recorded = Run([&] { zqv.RecordFile("", 200); });
  EXPECT_EQ(recorded, quirks) << zqv.ErrorText();
  if (!quirks) {
    EXPECT_NE(zqv.ErrorText().find("did not end the receive"), std::string::npos);
    return;  // the modem is still in its record: nothing more reaches it
  }
  EXPECT_TRUE(sim->WaitForReceiveEnd(2s));
  ASSERT_TRUE(Run([&] { zqv.PlayFiles(Sample("greeting.wav"), 60000); }));
  EXPECT_TRUE(sim->WaitForTransmitEnd(5s));
  const std::string wire = sim->Snapshot().wire;
  EXPECT_NE(wire.find("\x10\x10\x10!"), std::string::npos);
  EXPECT_NE(wire.find("\x10\x10\x10\x03"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Quirks, QuirkyModem, testing::Values(true, false),
                         [](const auto& p) { return p.param ? "On" : "Off"; });

}  // namespace
}  // namespace zqv
