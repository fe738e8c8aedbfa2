#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/worker_fixture.h"
#include "zqv/os/clock.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::WorkerFixture;

using Protocol = WorkerFixture;

TEST_F(Protocol, RequestsRunInOrderEachWithOneCompletion) {
  Start();
  OpenPort();
  notices.clear();
  pumped = 0;
  // Three requests posted at once: the hang-up runs, the unknown and the close wait their turn.
  worker.Post(worker_queue::UM_HANGUP);
  worker.Post(4242);
  worker.Post(worker_queue::UM_CLOSE);
  EXPECT_EQ(NextCommand(), "ATH\r");
  peer.Send("\r\nOK\r\n");
  EXPECT_EQ(NextCommand(), "ATZ\r");
  peer.Send("\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  ASSERT_TRUE(AwaitComplete());
  EXPECT_FALSE(completion.result);  // the unknown request
  ASSERT_TRUE(AwaitComplete());
  EXPECT_FALSE(completion.result);  // the close, although it closed
  EXPECT_FALSE(worker.PortOpen());
  EXPECT_FALSE(modem.IsOpen());
  const std::vector<std::uint32_t> expected = {notice_queue::UM_RESPONSE, notice_queue::UM_RESPONSE,
                                               notice_queue::UM_COMPLETE, notice_queue::UM_COMPLETE,
                                               notice_queue::UM_COMPLETE};
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(notices[0].text, "\r\nOK\r\n");
  EXPECT_TRUE(worker.Ready());
}

TEST_F(Protocol, ResponseNoticesCarryExactlyTheTextsBytes) {
  Start();
  OpenPort();
  EXPECT_EQ(notices.front(), (testing_support::Notice{notice_queue::UM_RESPONSE, "\r\nOK\r\n"}));
  worker.Post(worker_queue::UM_DIAL, {.number = "5551234"});
  EXPECT_EQ(NextCommand(), "ATD5551234\r");
  peer.Send("ATD5551234\r\r\nVCON\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
  EXPECT_EQ(notices.back(), (testing_support::Notice{notice_queue::UM_COMPLETE, ""}));
  EXPECT_EQ(notices[notices.size() - 2],
            (testing_support::Notice{notice_queue::UM_RESPONSE, "ATD5551234\r\r\nVCON\r\n"}));
  EXPECT_EQ(worker.LastResponse(), "ATD5551234\r\r\nVCON\r\n");
}

TEST_F(Protocol, RingWhileIdleComesBeforeItsResponseAndDuringARequestAfterIt) {
  Start();
  OpenPort();
  notices.clear();
  pumped = 0;
  peer.Send("\r\nRING\r\n");
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (notices.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    if (WaitMessage(100)) ProcessMessages();
  }
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].message, notice_queue::UM_RING);
  EXPECT_EQ(notices[1], (testing_support::Notice{notice_queue::UM_RESPONSE, "\r\nRING\r\n"}));
  // The worker resets the ring after it has posted both notices, so give it that moment.
  const auto reset = std::chrono::steady_clock::now() + 2s;
  while (modem.FRingEvent.IsSet() && std::chrono::steady_clock::now() < reset) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(modem.FRingEvent.IsSet());

  notices.clear();
  pumped = 0;
  worker.Post(worker_queue::UM_ANSWER);
  EXPECT_EQ(NextCommand(), "ATA\r");
  peer.Send("\r\nRING\r\n");
  while (notices.empty() && WaitMessage(2000)) ProcessMessages();  // the RING was read
  peer.Send("\r\nVCON\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
  std::vector<std::uint32_t> expected = {notice_queue::UM_RESPONSE, notice_queue::UM_RESPONSE,
                                         notice_queue::UM_COMPLETE, notice_queue::UM_RING};
  while (WaitMessage(100)) ProcessMessages();
  std::vector<std::uint32_t> got = Messages();
  got.resize(std::min(got.size(), expected.size()));
  EXPECT_EQ(got, expected);
}

TEST_F(Protocol, StopAndRingTogetherEndAnIdleWorkerWithoutRing) {
  stop.Set();
  modem.FRingEvent.Set();
  Start();
  EXPECT_TRUE(worker.WaitFor(1000));
  ProcessMessages();
  EXPECT_TRUE(notices.empty());
}

TEST_F(Protocol, AStopEndsEveryWaitAtOnceAndClosesThePort) {
  Start();
  OpenPort();
  worker.Post(worker_queue::UM_DIAL, {.number = "1"});  // waits up to 60000 ms for its answer
  EXPECT_EQ(NextCommand(), "ATD1\r");
  stop.Set();
  // Far within the dial's own 60000 ms, and with room for a loaded machine.
  EXPECT_TRUE(worker.WaitFor(2000));
  EXPECT_FALSE(modem.IsOpen());
  ProcessMessages();
  EXPECT_EQ(notices.back().message, notice_queue::UM_COMPLETE);
  EXPECT_FALSE(completion.result);
}

TEST_F(Protocol, WaitResponseAfterAStopGivesStoppedAndWithNoTimeGivesTimedOut) {
  ASSERT_TRUE(modem.Open());
  modem.FResponseEvent.Set();
  EXPECT_EQ(worker.WaitResponse(0), TWaitOutcome::TimedOut);
  EXPECT_TRUE(modem.FResponseEvent.IsSet()) << "set again after every wait";
  stop.Set();
  EXPECT_EQ(worker.WaitResponse(1000), TWaitOutcome::Stopped);
  modem.FCommandModeEvent.Reset();
  EXPECT_EQ(worker.WaitTransfer(0), TWaitOutcome::Done);
  EXPECT_TRUE(modem.FCommandModeEvent.IsSet());
  modem.Close();
}

TEST_F(Protocol, SetPortAndTransmitDataHandOver) {
  worker.SetPort(12);
  EXPECT_EQ(modem.PortName(), "COM12");
  worker.SetPort(-3);
  EXPECT_EQ(modem.PortName(), "COM-3");
  TMemoryStream data;
  data.Write("abc", 3);
  worker.SetTransmitData(data);
  EXPECT_EQ(modem.FTransmitData.Size(), 3u);
  EXPECT_EQ(modem.FTransmitData.Position(), 0u);
  EXPECT_EQ(data.Size(), 3u);
}

}  // namespace
}  // namespace zqv
