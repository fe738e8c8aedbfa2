#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/worker_fixture.h"
#include "zqv/os/clock.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::WorkerFixture;

std::string Stuffed(const std::string& data) {
  std::string out;
  for (char c : data) {
    out.push_back(c);
    if (c == '\x10') out.push_back(c);
  }
  return out;
}

class VoiceTransfer : public WorkerFixture {
 protected:
  void SetUp() override {
    Start();
    OpenPort();
  }
  void Prepare(const std::string& data) {
    TMemoryStream stream;
    stream.Write(data.data(), data.size());
    worker.SetTransmitData(stream);
  }
};

TEST_F(VoiceTransfer, PlayStreamsTheDataAfterConnectAndEndsWithDleEtx) {
  std::string data;
  for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>(i * 7));
  Prepare(data);
  worker.Post(worker_queue::UM_PLAY, {.timeout = 30000});
  EXPECT_EQ(NextCommand(), "AT#VTX\r");
  peer.Send("\r\nCONNECT\r\n");
  const std::string wire = Stuffed(data) + "\x10\x03";
  EXPECT_EQ(peer.ReadExactly(wire.size(), 5s).value_or("<timeout>"), wire);
  peer.Send("\r\nVCON\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
  EXPECT_EQ(worker.LastResponse(), "") << "VCON was read in step 6; nothing came after";
}

TEST_F(VoiceTransfer, PlayFailsWithoutConnectOrWithoutData) {
  SetTimeScale(10);
  Prepare("abc");
  worker.Post(worker_queue::UM_PLAY);
  EXPECT_EQ(NextCommand(), "AT#VTX\r");
  peer.Send("\r\nERROR\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(peer.ReadFor(100ms), "") << "nothing is streamed";

  Prepare("");
  const std::int64_t before = MonotonicMs();
  EXPECT_FALSE(Run(worker_queue::UM_PLAY));
  EXPECT_GE(MonotonicMs() - before, 1000);
  EXPECT_EQ(peer.ReadFor(50ms), "") << "no data: not even the command";
}

TEST_F(VoiceTransfer, ABusyToneCutsThePlayShortAfterTheChunkInProgress) {
  const std::string data(200000, 'v');
  Prepare(data);
  worker.Post(worker_queue::UM_PLAY, {.timeout = 30000});
  EXPECT_EQ(NextCommand(), "AT#VTX\r");
  peer.Send("\r\nCONNECT\r\n");
  ASSERT_TRUE(peer.ReadExactly(4096, 5s));
  peer.Send(
      "\x10"
      "b");
  // The peer reads on only once the worker has taken the code: a peer that drains the line
  // meanwhile would let a busy machine stream the whole play before the code is seen.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (worker.Digits().find('b') == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(worker.Digits(), "b");
  const auto rest = peer.ReadUntil("\x10\x03", 5s);
  ASSERT_TRUE(rest);
  EXPECT_LT(4096 + rest->size(), data.size() / 2);
  EXPECT_EQ(peer.ReadFor(100ms), "") << "nothing after the terminator";
  peer.Send("\r\nVCON\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
  EXPECT_EQ(worker.TakeDigits(), "b");
}

TEST_F(VoiceTransfer, PlayLongerThanItsLimitStillSucceeds) {
  SetTimeScale(10);
  Prepare(std::string(100000, 'v'));
  worker.Post(worker_queue::UM_PLAY, {.timeout = 2000});
  EXPECT_EQ(NextCommand(), "AT#VTX\r");
  peer.Send("\r\nCONNECT\r\n");
  ASSERT_TRUE(AwaitComplete());  // the peer reads nothing: the stream is stuck
  EXPECT_TRUE(completion.result);
}

TEST_F(VoiceTransfer, RecordKeepsTheDataAndEndsOnAnEndingCode) {
  worker.Post(worker_queue::UM_RECORD, {.timeout = 30000});
  EXPECT_EQ(NextCommand(), "AT#VRX\r");
  peer.Send("\r\nCONNECT\r\n");
  peer.Send(std::string("\xfe\xfe\x10\x10\x01\x10\x1a\x02", 8) + "\r\nOK\r\n");
  std::this_thread::sleep_for(50ms);
  peer.Send(
      "\x10"
      "1\x10"
      "s");
  EXPECT_EQ(peer.ReadExactly(3, 5s).value_or("<timeout>"), "AT\r");
  peer.Send("\x10\x03\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
  EXPECT_EQ(modem.ReceivedData(), std::string("\xfe\xfe\x10\x01\x10\x10\x02", 7) + "\r\nOK\r\n");
  EXPECT_EQ(worker.TakeDigits(), "1s");
  EXPECT_EQ(peer.ReadFor(100ms), "") << "the receive is asked to end once";
}

TEST_F(VoiceTransfer, ABusyToneDuringARecordAbortsItAndRecordAsksOnceMore) {
  worker.Post(worker_queue::UM_RECORD, {.timeout = 30000});
  EXPECT_EQ(NextCommand(), "AT#VRX\r");
  peer.Send("\r\nCONNECT\r\nxyz");
  std::this_thread::sleep_for(50ms);
  peer.Send(
      "\x10"
      "b");
  EXPECT_EQ(peer.ReadExactly(6, 5s).value_or("<timeout>"), "AT\rAT\r");
  peer.Send("\x10\x03\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
}

TEST_F(VoiceTransfer, RecordWithoutTimeIsAskedToEndRightAfterConnect) {
  SetTimeScale(10);
  worker.Post(worker_queue::UM_RECORD, {.timeout = 0});
  EXPECT_EQ(NextCommand(), "AT#VRX\r");
  peer.Send("\r\nCONNECT\r\n");
  EXPECT_EQ(peer.ReadExactly(3, 5s).value_or("<timeout>"), "AT\r");
  ASSERT_TRUE(AwaitComplete());  // the modem never ends it: 2000 ms, then the link ends it
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(completion.errorText, "The modem did not end the receive (no DLE ETX)");
  EXPECT_EQ(modem.LinkMode(), kModeCommand);
}

TEST_F(VoiceTransfer, ARecordWithoutDataEndsAfterItsFirstLongSlice) {
  // The scale leaves the peer 20 ms (on POSIX) to answer the ask to end the receive: a slower
  // peer gets a smaller scale.
  SetTimeScale(100 / testing_support::kPeerAnswerSlowdown);
  worker.Post(worker_queue::UM_RECORD, {.timeout = 600000});
  EXPECT_EQ(NextCommand(), "AT#VRX\r");
  const std::int64_t before = MonotonicMs();
  peer.Send("\r\nCONNECT\r\n");
  EXPECT_EQ(peer.ReadExactly(3, 5s * testing_support::kPeerAnswerSlowdown).value_or("<timeout>"),
            "AT\r");
  const std::int64_t waited = MonotonicMs() - before;
  EXPECT_GE(waited, 290000);
  EXPECT_LT(waited, 400000);
  peer.Send("\x10\x03\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
}

TEST_F(VoiceTransfer, RecordFailsWithoutConnect) {
  SetTimeScale(10);
  worker.Post(worker_queue::UM_RECORD);
  EXPECT_EQ(NextCommand(), "AT#VRX\r");
  peer.Send("\r\nERROR\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_FALSE(completion.result);
  Prepare("data");
  worker.Post(worker_queue::UM_RECORD);
  EXPECT_EQ(NextCommand(), "AT#VRX\r");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(modem.FTransmitData.Size(), 0u) << "a receive empties the data to play";
}

}  // namespace
}  // namespace zqv
