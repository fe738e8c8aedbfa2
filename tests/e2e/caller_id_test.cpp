// Caller ID through the component in both voice sets: the enable command at open and after
// every hang-up, the forms a line sends, a packet that does not add up, a second caller during
// a call, and the country of installation.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/call_fixture.h"
#include "tests/support/pump_until.h"
#include "tests/support/ringing_call.h"
#include "tests/support/sim_printers.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::CallFixture;

class CallerIdCall : public CallFixture, public ::testing::WithParamInterface<sim::Dialect> {
 protected:
  static sim::Scenario Scenario() {
    sim::Scenario s;
    s.framePeriod = std::chrono::microseconds(2000);
    s.dialect = GetParam();
    return s;
  }
  static bool Hash() { return GetParam() == sim::Dialect::Hash; }
  CallerIdCall() : CallFixture(Scenario()) {
    if (!Hash()) {
      zqv.SetDialect(TDialect::V253);
      zqv.SetInitString(std::string(kHashInitString));  // the default: replaced for this set
    }
    zqv.SetOnRing([this](TObject*) {
      rings.push_back({zqv.CallerNumber(), zqv.CallWaiting(), zqv.WaitingCaller().number});
    });
  }
  // Caller ID on in both sets.
  void ReportingOn() { zqv.SetCallerIdReporting(TCallerIdReporting::On); }
  bool WaitForRings(std::size_t count) {
    return testing_support::PumpUntil([&] { return rings.size() >= count; }, 5s);
  }
  static sim::IncomingCall Call(std::string number,
                                sim::CallerIdForm form = sim::CallerIdForm::Compact) {
    return testing_support::RingingCall(std::move(number), "", form, 1ms);
  }
  long Sent(const std::string& command) const {
    const auto lines = sim->CommandLines();
    return std::count(lines.begin(), lines.end(), command + "\r");
  }

  struct Ring {
    std::string number;  // CallerNumber() in OnRing
    bool waiting;        // CallWaiting()
    std::string waitingNumber;
    bool operator==(const Ring&) const = default;
  };
  std::vector<Ring> rings;
};

// A modem that forgets caller ID at every ATH still reports the next caller: the enable goes
// out again after the hang-up. The "#" set sends it when the host asks for it.
TEST_P(CallerIdCall, TheEnableGoesOutAtOpenAndAfterEveryHangUp) {
  sim->Update([](sim::Scenario& s) { s.callerIdForget = true; });
  if (Hash()) zqv.SetCallerIdReporting(TCallerIdReporting::On);
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  EXPECT_EQ(Sent("AT+VCID=1"), 1);
  for (const char* number : {"5551234", "5550000"}) {
    SCOPED_TRACE(number);
    rings.clear();
    sim->QueueCall(Call(number));
    ASSERT_TRUE(WaitForRings(3));
    EXPECT_EQ(rings[2].number, number);
    ASSERT_TRUE(Run([&] { zqv.Answer(); })) << zqv.ErrorText();
    ASSERT_TRUE(Run([&] { zqv.HangUp(); })) << zqv.ErrorText();
  }
  EXPECT_EQ(Sent("AT+VCID=1"), 3);
  EXPECT_EQ(Sent("AT#CID=1"), 0) << "the first one was taken";
}

TEST_P(CallerIdCall, TheHashSetSendsNoEnableUnlessAskedAndTheItuSetNoneWhenTold) {
  if (!Hash()) zqv.SetCallerIdReporting(TCallerIdReporting::Off);
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  ASSERT_TRUE(Run([&] { zqv.HangUp(); })) << zqv.ErrorText();
  for (const std::string& line : sim->CommandLines())
    EXPECT_EQ(line.find("CID"), std::string::npos) << line;
}

// A modem that refuses AT+VCID: the component falls back on AT#CID=1, and keeps to it where
// the modem took it. A V.253 modem refuses both, and the open goes on without caller ID.
TEST_P(CallerIdCall, AModemWithoutVcidGetsHashCid) {
  sim->Update([](sim::Scenario& s) { s.callerIdVcid = false; });
  zqv.SetCallerIdReporting(TCallerIdReporting::On);
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  sim->QueueCall(Call("5551234"));
  ASSERT_TRUE(WaitForRings(3));
  EXPECT_EQ(rings[2].number, Hash() ? "5551234" : "");
  ASSERT_TRUE(Run([&] { zqv.HangUp(); })) << zqv.ErrorText();
  EXPECT_EQ(Sent("AT+VCID=1"), Hash() ? 1 : 2);
  EXPECT_EQ(Sent("AT#CID=1"), 2);
}

struct FormCase {
  const char* name;
  sim::CallerIdForm form;
  std::optional<bool> before;
  const char* number;
  std::size_t firstRingKnowing;  // the first OnRing (from 0) that knows the caller
};

TEST_P(CallerIdCall, EachFormALineSendsNamesTheCaller) {
  const FormCase cases[] = {
      {"lines before the first ring", sim::CallerIdForm::Compact, true, "5551234", 0},
      {"lines after it", sim::CallerIdForm::Spaced, false, "5551234", 1},
      {"MDMF packet", sim::CallerIdForm::Packet, std::nullopt, "5551234", 1},
      {"DTMF before the first ring", sim::CallerIdForm::Dtmf, std::nullopt, "5551234", 0},
      {"DTMF withheld", sim::CallerIdForm::Dtmf, std::nullopt, "P", 0},
      {"DTMF after the first ring", sim::CallerIdForm::Dtmf, false, "5551234", 1},
  };
  ReportingOn();
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    rings.clear();
    sim::IncomingCall call = Call(c.number, c.form);
    call.callerIdBefore = c.before;
    sim->QueueCall(call);
    ASSERT_TRUE(WaitForRings(3));
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(rings[i].number, i >= c.firstRingKnowing ? c.number : "") << i;
      EXPECT_FALSE(rings[i].waiting);
    }
    ASSERT_TRUE(Run([&] { zqv.HangUp(); })) << zqv.ErrorText();
  }
}

TEST_P(CallerIdCall, APacketThatDoesNotAddUpIsSaidSoAndNamesNobody) {
  ReportingOn();
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  sim::IncomingCall call = Call("5551234", sim::CallerIdForm::Packet);
  call.badChecksum = true;
  sim->QueueCall(call);
  ASSERT_TRUE(WaitForRings(3));
  EXPECT_EQ(rings[2].number, "");
  EXPECT_NE(responses.find("MESG="), std::string::npos) << responses;
  EXPECT_NE(responses.find("caller-ID packet was not read: its checksum does not hold"),
            std::string::npos)
      << responses;
}

// A second caller's caller ID during the call is call waiting: never the current caller, and
// never the caller of the next call.
TEST_P(CallerIdCall, ACallerIdDuringACallIsCallWaiting) {
  ReportingOn();
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  sim::IncomingCall call = Call("5551234");
  call.endCode = 0;
  call.waiting = sim::CallerId{"", "", "5550000", "BOB"};
  call.waitingAfter = 5ms;
  sim->QueueCall(call);
  ASSERT_TRUE(WaitForRings(3));
  ASSERT_TRUE(Run([&] { zqv.Answer(); })) << zqv.ErrorText();
  // The report comes while the call is up; the next command's answer brings it.
  ASSERT_TRUE(sim->WaitForOutput("NMBR=5550000", 2s));
  ASSERT_TRUE(Run([&] { zqv.HangUp(); })) << zqv.ErrorText();
  // The hang-up's answer brought it: the host has ended its call, whose caller it never is.
  ASSERT_EQ(rings.size(), 4u) << ::testing::PrintToString(responses);
  EXPECT_EQ(rings[3], (Ring{"", true, "5550000"}));
  EXPECT_EQ(zqv.WaitingCaller().name, "BOB");

  rings.clear();
  sim->QueueCall(Call("", sim::CallerIdForm::None));
  ASSERT_TRUE(WaitForRings(3));
  for (const Ring& ring : rings) EXPECT_EQ(ring, (Ring{"", false, "5550000"}));
}

TEST_P(CallerIdCall, TheCountryIsSetWhereTheModemListsIt) {
  const struct {
    const char* name;
    const char* country;
    const char* listed;
    bool selected;
  } cases[] = {
      {"listed", "b4", "09,B4,B5", true},
      {"not listed", "A6", "09,B4,B5", false},
      {"no +GCI", "B4", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim->Update([&](sim::Scenario& s) { s.countries = c.listed; });
    zqv.SetCountry(c.country);
    const long asked = Sent("AT+GCI=?");
    const long selected = Sent("AT+GCI=B4");
    ASSERT_TRUE(Open()) << zqv.ErrorText();
    EXPECT_EQ(Sent("AT+GCI=?"), asked + 1);
    EXPECT_EQ(Sent("AT+GCI=B4"), selected + (c.selected ? 1 : 0));
    EXPECT_EQ(Sent("AT+GCI=A6"), 0);
    Close();
  }
  EXPECT_THROW(zqv.SetCountry("B45"), std::invalid_argument);
  zqv.SetCountry("");
  const long asked = Sent("AT+GCI=?");
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  EXPECT_EQ(Sent("AT+GCI=?"), asked) << "no country: nothing asked";
}

INSTANTIATE_TEST_SUITE_P(Sets, CallerIdCall,
                         ::testing::Values(sim::Dialect::Hash, sim::Dialect::V253));

}  // namespace
}  // namespace zqv
