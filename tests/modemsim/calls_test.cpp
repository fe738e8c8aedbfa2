#include "sim_fixture.h"

namespace zqv::sim::testing {
namespace {

struct DialCase {
  const char* name;
  std::optional<std::string> answer;  // nullopt: the modem's usual one
  std::string expect;
};

void PrintTo(const DialCase& c, std::ostream* os) {
  *os << c.name;
}

class DialOutcomeTest : public SimTest, public ::testing::WithParamInterface<DialCase> {};

TEST_P(DialOutcomeTest, AnswersTheDialAfterItsDelay) {
  VoiceMode();
  modem_->QueueDial({100ms, GetParam().answer});
  ASSERT_TRUE(client_->Write("ATD5551234\r"));
  EXPECT_EQ(client_->ReadFor(40ms), "") << "answered before the delay";
  EXPECT_EQ(client_->ReadExactly(GetParam().expect.size()), GetParam().expect);
  EXPECT_EQ(modem_->WaitForCommand("ATD", 1s), "ATD5551234\r");
  EXPECT_EQ(modem_->Snapshot().dials, 1);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DialOutcomeTest,
                         ::testing::Values(DialCase{"Vcon", std::nullopt, "\r\nVCON\r\n"},
                                           DialCase{"Busy", kBusy, "\r\nBUSY\r\n"},
                                           DialCase{"NoCarrier", kNoCarrier, "\r\nNO CARRIER\r\n"},
                                           DialCase{"NoDialTone", kNoDialTone,
                                                    "\r\nNO DIAL TONE\r\n"}),
                         ::testing::PrintToStringParamName());

TEST_F(SimTest, QueuedOutcomesServeOneCallEachThenTheDefault) {
  VoiceMode();
  modem_->QueueDial({1ms, kBusy});
  modem_->QueueDial({1ms, kNoCarrier});
  EXPECT_EQ(Exchange("ATD2\r", "BUSY\r\n"), "\r\nBUSY\r\n");
  EXPECT_EQ(Exchange("ATD3\r", "NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(Exchange("ATX0D\r", "VCON\r\n"), "\r\nVCON\r\n");
  EXPECT_EQ(modem_->Snapshot().dials, 3);
}

TEST_F(SimTest, UnansweredDialIsAbandonedByTheNextLineOnly) {
  VoiceMode();
  modem_->QueueDial({1ms, ""});
  ASSERT_TRUE(client_->Write("ATD123\r"));
  EXPECT_EQ(client_->ReadFor(60ms), "");
  // The line that interrupts is swallowed; the modem is back in command mode for the next.
  EXPECT_EQ(Exchange("ATH\r", "NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(client_->ReadFor(20ms), "");
  EXPECT_EQ(Exchange("AT\r"), "\r\nOK\r\n");
}

TEST_F(SimTest, IncomingCallRingsAndIsAnsweredWithVcon) {
  VoiceMode();
  modem_->Ring(2, 10ms);
  EXPECT_EQ(client_->ReadExactly(16), "\r\nRING\r\n\r\nRING\r\n");
  EXPECT_EQ(Exchange("ATA\r", "VCON\r\n"), "\r\nVCON\r\n");
  const Recording r = modem_->Snapshot();
  EXPECT_EQ(r.ringsSent, 2);
  EXPECT_EQ(r.answeredCalls, 1);
}

TEST_F(SimTest, DigitsFollowTheDialAnswerAsDleCodes) {
  VoiceMode();
  modem_->SendCodes("12#", Anchor::DialAnswer, 20ms, 5ms);
  modem_->SendCodes("b", Anchor::DialAnswer, 40ms);
  EXPECT_EQ(Exchange("ATD5\r", "VCON\r\n"), "\r\nVCON\r\n");
  EXPECT_EQ(client_->ReadExactly(8),
            "\x10"
            "1\x10"
            "2\x10#\x10"
            "b");
  // Each scripted action runs once: a second call brings no digits.
  EXPECT_EQ(Exchange("ATD5\r", "VCON\r\n"), "\r\nVCON\r\n");
  EXPECT_EQ(client_->ReadFor(60ms), "");
}

TEST_F(SimTest, StandingDialDigitsComeAfterEveryAnsweredDial) {
  modem_->Update([](Scenario& s) {
    s.dialDigits = "9*";
    s.dialDigitsDelay = 5ms;
  });
  VoiceMode();
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(Exchange("ATD5\r", "VCON\r\n"), "\r\nVCON\r\n");
    EXPECT_EQ(client_->ReadExactly(4),
              "\x10"
              "9\x10*");
    EXPECT_EQ(Exchange("ATH\r"), "\r\nOK\r\n");
  }
  modem_->QueueDial({1ms, kBusy});
  EXPECT_EQ(Exchange("ATD5\r", "BUSY\r\n"), "\r\nBUSY\r\n");
  EXPECT_EQ(client_->ReadFor(40ms), "") << "no digits without a call";
}

}  // namespace
}  // namespace zqv::sim::testing
