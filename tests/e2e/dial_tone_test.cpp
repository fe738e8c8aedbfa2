// A far end that hangs up without the exchange sending busy: the dial tone that comes back on
// the line (DLE d in the ITU set) ends a record or a play, and says the far end hung up.

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/call_fixture.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::CallFixture;

sim::Scenario V253() {
  sim::Scenario s;
  s.dialect = sim::Dialect::V253;
  s.codecs = {sim::Codec::Ulaw};
  s.framePeriod = std::chrono::microseconds(2000);
  return s;
}

class DialTone : public CallFixture {
 protected:
  DialTone() : CallFixture(V253()) {
    zqv.SetDialect(TDialect::V253);
    zqv.SetInitString(std::string(kHashInitString));  // the default: replaced for this set
  }
};

TEST_F(DialTone, EndsARecordAndAPlayAsAHangUp) {
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  const struct {
    const char* name;
    sim::Anchor start;
    std::function<void()> request;
  } cases[] = {
      {"record", sim::Anchor::ReceiveStart, [&] { zqv.RecordFile("", 60000); }},
      {"play", sim::Anchor::TransmitStart,
       [&] { zqv.PlayFiles(Sample("greeting.wav") + "," + Sample("greeting.wav"), 60000); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Run([&] { zqv.Dial("5551234"); }));
    sim->SendCodes("d", c.start, 100ms);
    // Well before its limit, and before all of a long greeting is played.
    Run(c.request, 10s);
    EXPECT_TRUE(zqv.FarEndHungUp());
    ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  }
}

}  // namespace
}  // namespace zqv
