// AT+IFC on a pseudo-terminal: RTS/CTS as reading that stops at the transmit FIFO, XON/XOFF in
// band both ways, and without flow control the voice that finds the FIFO full is lost.

#include <algorithm>

#include "line_audio.h"
#include "sim_fixture.h"

namespace zqv::sim::testing {
namespace {

const std::string kDleEtx("\x10\x03", 2);
constexpr std::size_t kFrame = 160;         // mu-law bytes in 20 ms
constexpr std::size_t kFifo = 10 * kFrame;  // 200 ms of voice

class FlowTest : public SimTest {
 protected:
  void SetUp() override {
    Scenario s = Fast();
    s.dialect = Dialect::V253;
    s.transmitFifo = 200ms;
    Start(s);
    Exchange("ATE0\r");
    EXPECT_EQ(Exchange("AT+FCLASS=8;+VSM=130,8000\r"), "\r\nOK\r\n");
  }
  void StartPlay(const char* flow) {
    EXPECT_EQ(Exchange(std::string("AT+IFC=") + flow + "\r"), "\r\nOK\r\n");
    EXPECT_EQ(Exchange("AT+VTX\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
  }
  // Voice without DLE in it, so that bytes on the wire are bytes of voice.
  static std::string Voice(std::size_t frames) {
    std::string data = EncodeFor(Codec::Ulaw, ToneSamples(frames * 160));
    for (char& c : data)
      if (c == '\x10') c = '\x11';
    return data;
  }
};

TEST_F(FlowTest, RtsCtsStopsReadingAtTheFifo) {
  StartPlay("2,2");
  const std::string data = Voice(60);
  ASSERT_TRUE(client_->Write(data + kDleEtx));
  EXPECT_EQ(client_->ReadUntil("OK\r\n"), "\r\nOK\r\n");
  const VoiceTransmit t = modem_->Snapshot().transmits.at(0);
  EXPECT_LE(t.maxHeld, kFifo);
  EXPECT_EQ(t.goodFrames, 60);
  EXPECT_EQ(t.lost, 0u);
  EXPECT_EQ(t.xoffs, 0);
}

TEST_F(FlowTest, XonXoffHoldsTheTerminalUntilTheFifoIsHalfPlayed) {
  StartPlay("2,1");
  const std::string data = Voice(60);
  // More than the FIFO at once: the modem takes what fits and sends XOFF.
  const std::size_t first = kFifo + 2 * kFrame;
  ASSERT_TRUE(client_->Write(data.substr(0, first)));
  EXPECT_EQ(client_->ReadUntil("\x13"), "\x13");
  EXPECT_EQ(client_->ReadUntil("\x11"), "\x11");
  const VoiceTransmit atXon = modem_->Snapshot().transmits.at(0);
  EXPECT_EQ(atXon.maxHeld, kFifo);  // XOFF at a full FIFO
  EXPECT_LE(first - static_cast<std::size_t>(atXon.goodFrames) * kFrame, kFifo / 2);
  ASSERT_TRUE(client_->Write(data.substr(first) + kDleEtx));
  const auto rest = client_->ReadUntil("OK\r\n");
  ASSERT_TRUE(rest);
  const VoiceTransmit t = modem_->Snapshot().transmits.at(0);
  EXPECT_EQ(t.goodFrames, 60);
  EXPECT_EQ(t.lost, 0u);
  EXPECT_EQ(static_cast<int>(std::count(rest->begin(), rest->end(), '\x13')), t.xoffs - 1)
      << "each XOFF is followed by its XON";
}

TEST_F(FlowTest, WithoutFlowControlWhatFindsTheFifoFullIsLost) {
  StartPlay("0,0");
  const std::string data = Voice(60);
  ASSERT_TRUE(client_->Write(data + kDleEtx));
  EXPECT_EQ(client_->ReadUntil("OK\r\n"), "\r\nOK\r\n");
  const VoiceTransmit t = modem_->Snapshot().transmits.at(0);
  EXPECT_GT(t.lost, 0u);
  EXPECT_LE(t.maxHeld, kFifo);
  EXPECT_EQ(static_cast<std::size_t>(t.goodFrames) * kFrame + t.lost, data.size());
}

TEST_F(FlowTest, TheTerminalsXoffHoldsARecord) {
  EXPECT_EQ(Exchange("AT+IFC=1,2\r"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+VRX\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
  ASSERT_TRUE(client_->ReadSome(1s));
  ASSERT_TRUE(client_->Write("\x13"));
  ASSERT_TRUE(modem_->WaitUntil([](const Recording& r) { return r.outputHolds == 1; }, 1s));
  client_->ReadFor(20ms);  // what left before the hold
  const int before = modem_->Snapshot().receives.at(0).framesSent;
  ASSERT_TRUE(modem_->WaitUntil(
      [&](const Recording& r) { return r.receives.at(0).framesSent >= before + 5; }, 1s));
  EXPECT_EQ(client_->ReadFor(20ms), "") << "nothing while held";
  ASSERT_TRUE(client_->Write("\x11"));
  EXPECT_TRUE(client_->ReadSome(1s).value_or("").size() > 0);
  ASSERT_TRUE(client_->Write("\x10!"));
  EXPECT_TRUE(client_->ReadUntil(kDleEtx + "\r\nOK\r\n"));
}

}  // namespace
}  // namespace zqv::sim::testing
