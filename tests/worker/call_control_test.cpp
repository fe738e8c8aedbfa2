#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/worker_fixture.h"
#include "zqv/os/clock.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::WorkerFixture;

class CallControl : public WorkerFixture {
 protected:
  void SetUp() override {
    Start();
    OpenPort();
  }
  // Sends DLE codes as the modem reports digits and tones.
  void Press(const std::string& codes) {
    std::string bytes;
    for (char c : codes) {
      bytes.push_back('\x10');
      bytes.push_back(c);
    }
    peer.Send(bytes);
  }
};

TEST_F(CallControl, InitOnAnOpenPortSendsTheInitStringAgainAndAnyAnswerCounts) {
  for (const char* answer : {"\r\nERROR\r\n", "\r\nOK\r\n"}) {
    worker.Post(worker_queue::UM_INIT);
    EXPECT_EQ(NextCommand(), "ATZ\r");
    peer.Send(answer);
    ASSERT_TRUE(AwaitComplete());
    EXPECT_TRUE(completion.result) << answer;
  }
  worker.SetInitString("");
  worker.Post(worker_queue::UM_INIT);
  EXPECT_EQ(NextCommand(), "\r");
  peer.Send("\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
}

TEST_F(CallControl, InitWithoutAnyAnswerFailsButKeepsThePortOpen) {
  SetTimeScale(10);
  worker.Post(worker_queue::UM_INIT);
  EXPECT_EQ(NextCommand(), "ATZ\r");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_FALSE(completion.result);
  EXPECT_TRUE(worker.PortOpen());
}

TEST_F(CallControl, DialSucceedsOnlyOnVconOrOk) {
  struct Case {
    const char* answer;
    bool result;
  } cases[] = {
      {"\r\nVCON\r\n", true},     {"\r\nOK\r\n", true},          {"\r\nBUSY\r\n", false},
      {"\r\nCONNECT\r\n", false}, {"\r\nNO CARRIER\r\n", false}, {"\r\nNO DIAL TONE\r\n", false},
      {"\r\nERROR\r\n", false},
  };
  for (const Case& c : cases) {
    worker.Post(worker_queue::UM_DIAL, {.number = "5551234"});
    EXPECT_EQ(NextCommand(), "ATD5551234\r");
    peer.Send(c.answer);
    ASSERT_TRUE(AwaitComplete());
    EXPECT_EQ(completion.result, c.result) << c.answer;
  }
  // A request brings all its values: none is left from the dial before.
  worker.Post(worker_queue::UM_DIAL);
  EXPECT_EQ(NextCommand(), "ATD\r");
  peer.Send("\r\nVCON\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
}

TEST_F(CallControl, ANumberThatIsNoDialStringIsRefusedAndNothingIsSent) {
  for (const char* number :
       {"123\rATH", "1\n2", "12\x7f", "\x01", "123;ATH", "5+1", "12H", "hangup", "*31#\xe9"}) {
    completion.errorText.clear();
    worker.Post(worker_queue::UM_DIAL, {.number = number});
    ASSERT_TRUE(AwaitComplete(2s));
    EXPECT_FALSE(completion.result) << number;
    EXPECT_EQ(completion.errorText, "Invalid character in number") << number;
  }
  EXPECT_EQ(peer.ReadFor(100ms), "");
  // A dial string goes out as it was given, the characters a modem skips included.
  worker.Post(worker_queue::UM_DIAL, {.number = "T*31# (555) 12-34,W@!;"});
  EXPECT_EQ(NextCommand(), "ATDT*31# (555) 12-34,W@!;\r");
  peer.Send("\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
}

TEST_F(CallControl, AnswerGetsMoreTimeAfterARing) {
  worker.Post(worker_queue::UM_ANSWER);
  EXPECT_EQ(NextCommand(), "ATA\r");
  peer.Send("\r\nRING\r\n");
  std::this_thread::sleep_for(50ms);
  peer.Send("\r\nVCON\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
}

TEST_F(CallControl, AnswerJudgesOnlyTheTextAfterARing) {
  SetTimeScale(10);
  worker.Post(worker_queue::UM_ANSWER);
  EXPECT_EQ(NextCommand(), "ATA\r");
  peer.Send("\r\nRING\r\n\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_FALSE(completion.result);
}

TEST_F(CallControl, HangUpSendsAthThenTheInitString) {
  SetTimeScale(10);
  worker.Post(worker_queue::UM_HANGUP);
  EXPECT_EQ(NextCommand(), "ATH\r");
  peer.Send("\r\nOK\r\n");
  EXPECT_EQ(NextCommand(), "ATZ\r");  // left unanswered: the hang-up still succeeds
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);

  worker.Post(worker_queue::UM_HANGUP);
  EXPECT_EQ(NextCommand(), "ATH\r");  // unanswered: nothing more is sent
  ASSERT_TRUE(AwaitComplete());
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(peer.ReadFor(100ms), "");
}

TEST_F(CallControl, DigitWaitsEndAtTheCountOrTheEndOfInput) {
  struct Case {
    const char* codes;
    std::int32_t maxDigits;
    const char* endOfInput;
    bool result;
    const char* digits;
  } cases[] = {
      {"12#", 4, "#", false, "12#"},
      {"1234", 4, "#", true, "1234"},
      {"1b3", 3, "#", true, "1b3"},  // a busy tone counts as a code
      {"7", 0, "#", true, "7"},
      {"12*", 3, "", true, "12*"},  // an empty end of input matches nothing
  };
  for (const Case& c : cases) {
    worker.Post(worker_queue::UM_GETDTMF,
                {.timeout = 10000, .maxDigits = c.maxDigits, .endOfInput = c.endOfInput});
    std::this_thread::sleep_for(20ms);
    Press(c.codes);
    ASSERT_TRUE(AwaitComplete());
    EXPECT_EQ(completion.result, c.result) << c.codes;
    EXPECT_EQ(worker.TakeDigits(), c.digits) << c.codes;
  }
}

// The link raises its code event after it stored the codes, so a wait that took them just
// before may see the event once more with nothing behind it: that is no code.
TEST_F(CallControl, ACodeEventWithNoCodesDoesNotEndAnAnyDigitWait) {
  modem.FCodeEvent.Set();
  worker.Post(worker_queue::UM_GETDTMF, {.timeout = 10000, .maxDigits = 0, .endOfInput = "#"});
  std::this_thread::sleep_for(20ms);
  Press("7");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
  EXPECT_EQ(worker.TakeDigits(), "7");
}

TEST_F(CallControl, DigitWaitLimits) {
  SetTimeScale(1000);
  Press("5");
  std::this_thread::sleep_for(50ms);
  // A limit of 0: no wait at all.
  ASSERT_TRUE(Run(worker_queue::UM_GETDTMF, {.timeout = 0, .maxDigits = 1}) == false);
  EXPECT_EQ(worker.TakeDigits(), "");
  EXPECT_TRUE(Run(worker_queue::UM_GETDTMF, {.timeout = 0, .maxDigits = 0}));

  // Five slices of a minute, on the test clock.
  const std::int64_t before = MonotonicMs();
  EXPECT_FALSE(Run(worker_queue::UM_GETDTMF, {.timeout = 300000, .maxDigits = 4}));
  EXPECT_GE(MonotonicMs() - before, 300000);
  EXPECT_LT(MonotonicMs() - before, 300000 + 30000);
}

TEST_F(CallControl, AClosedPortMakesCommandsRunOutTheirLimit) {
  SetTimeScale(100);
  ASSERT_FALSE(Run(worker_queue::UM_CLOSE));
  EXPECT_FALSE(worker.PortOpen());
  const std::int64_t before = MonotonicMs();
  EXPECT_FALSE(Run(worker_queue::UM_DIAL, {.number = "1"}));
  EXPECT_GE(MonotonicMs() - before, 60000);
  EXPECT_FALSE(Run(worker_queue::UM_CLOSE)) << "closing a closed port changes nothing";
}

}  // namespace
}  // namespace zqv
