#include "zqv/link/modem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/link/open_errors.h"
#include "tests/support/ports_dir.h"
#include "tests/support/process_cpu.h"
#include "tests/support/test_peer.h"
#include "zqv/link/read_thread.h"
#include "zqv/link/write_thread.h"
#include "zqv/os/serial_port.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::OpenError;
using testing_support::PrivateLockDir;
using testing_support::PrivatePortsDir;
using testing_support::ProcessCpuSeconds;

TEST(ModemOpen, OpenOnAnOpenLinkReopensAndCloseStopsEverything) {
  sim::PtyPeer peer(PrivatePortsDir(), 44);
  TModem modem(PrivateLockDir());
  modem.FPortName = "COM44";
  modem.Close();  // closed: nothing happens
  ASSERT_TRUE(modem.Open());
  EXPECT_TRUE(modem.FCommandModeEvent.IsSet());
  EXPECT_FALSE(modem.FStopEvent->IsSet());
  const TReadThread* first = modem.FReadThread.get();
  ASSERT_TRUE(modem.Open());
  EXPECT_NE(modem.FReadThread.get(), nullptr);
  (void)first;
  modem.Send("AT\r");
  EXPECT_EQ(peer.ReadExactly(3, 2s).value_or("<timeout>"), "AT\r");
  modem.Close();
  EXPECT_FALSE(modem.IsOpen());
  EXPECT_EQ(modem.FReadThread, nullptr);
  EXPECT_EQ(modem.FWriteThread, nullptr);
  EXPECT_EQ(modem.FControlThread, nullptr);
  EXPECT_TRUE(modem.FStopEvent->IsSet());
  EXPECT_EQ(modem.TakeResponse(), "");
  modem.Send("AT\r");  // closed: nothing is sent
  EXPECT_EQ(peer.ReadFor(50ms), "");
}

// A link whose threads spin before they sleep still answers, streams and closes.
TEST(ModemSpin, ASpinningLinkAnswersStreamsAndCloses) {
  sim::PtyPeer peer(PrivatePortsDir(), 49);
  TModem modem(PrivateLockDir());
  modem.FPortName = "COM49";
  EXPECT_EQ(modem.SpinMicroseconds(), 0u);
  modem.SetSpinMicroseconds(300);
  EXPECT_EQ(modem.SpinMicroseconds(), WaitsCanSpin() ? 300u : 0u);
  ASSERT_TRUE(modem.Open());
  for (int i = 0; i < 3; ++i) {
    modem.FResponseEvent.Reset();
    modem.Send("AT\r");
    EXPECT_EQ(peer.ReadExactly(3, 2s).value_or("<timeout>"), "AT\r");
    peer.Send("\r\nOK\r\n");
    ASSERT_EQ(WaitForObjects({&modem.FResponseEvent}, 2000), 0);
    EXPECT_EQ(modem.TakeResponse(), "\r\nOK\r\n");
  }
  const std::string data(3 * 4096 + 7, 'v');
  modem.FTransmitData.Write(data.data(), data.size());
  modem.StartTransmit("AT#VTX");
  EXPECT_EQ(peer.ReadUntil("\r", 2s).value_or("<timeout>"), "AT#VTX\r");
  peer.Send("\r\nCONNECT\r\n");
  EXPECT_EQ(peer.ReadExactly(data.size() + 2, 5s).value_or("<timeout>"), data + "\x10\x03");
  modem.Close();
  EXPECT_FALSE(modem.IsOpen());
  EXPECT_EQ(modem.FReadThread, nullptr);
}

TEST(ModemOpen, CloseReturnsWhileAWriteIsStuck) {
  sim::PtyPeer peer(PrivatePortsDir(), 45);
  TModem modem(PrivateLockDir());
  modem.FPortName = "COM45";
  ASSERT_TRUE(modem.Open());
  const std::string big(1 << 20, 'x');
  modem.FTransmitData.Write(big.data(), big.size());
  modem.StartTransmit("AT#VTX");
  ASSERT_TRUE(peer.ReadUntil("\r", 2s));
  peer.Send("\r\nCONNECT\r\n");
  std::this_thread::sleep_for(200ms);  // the peer reads nothing: the terminal's queue fills
  const auto start = std::chrono::steady_clock::now();
  modem.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_FALSE(modem.IsOpen());
}

TEST(ModemOpen, AVanishedModemEndsTheReaderAndWriterWithoutSpinning) {
  auto peer = std::make_unique<sim::PtyPeer>(PrivatePortsDir(), 46);
  TModem modem(PrivateLockDir());
  modem.FPortName = "COM46";
  ASSERT_TRUE(modem.Open());
  peer->Vanish();
  modem.Send("AT\r");  // the write fails and ends the write thread
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (!(modem.FReadThread->Finished() && modem.FWriteThread->Finished()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(modem.FReadThread->Finished());
  EXPECT_TRUE(modem.FWriteThread->Finished());
  const double cpu0 = ProcessCpuSeconds();
  std::this_thread::sleep_for(500ms);
  EXPECT_LT(ProcessCpuSeconds() - cpu0, 0.1) << "a link thread spins";
  modem.Close();
  peer.reset();
  sim::PtyPeer fresh(PrivatePortsDir(), 46);
  ASSERT_TRUE(modem.Open());
  modem.Send("AT\r");
  EXPECT_EQ(fresh.ReadExactly(3, 2s).value_or("<timeout>"), "AT\r");
}

TEST(ModemOpen, AVanishedModemLeavesThePortGoneUntilAnOpenSucceeds) {
  auto peer = std::make_unique<sim::PtyPeer>(PrivatePortsDir(), 48);
  TModem modem(PrivateLockDir());
  modem.FPortName = "COM48";
  ASSERT_TRUE(modem.Open());
  modem.Close();
  ASSERT_TRUE(modem.Open());
  EXPECT_FALSE(modem.PortGone()) << "a close is no hang-up";
  peer->Vanish();
  EXPECT_EQ(WaitForObjects({&modem.FGoneEvent}, 2000), 0);
  EXPECT_TRUE(modem.PortGone());
  modem.Close();
  EXPECT_TRUE(modem.PortGone()) << "closing does not bring the modem back";
  EXPECT_EQ(OpenError(modem), "Error opening com port");
  EXPECT_TRUE(modem.PortGone()) << "nor does a failed open";
  peer.reset();
  sim::PtyPeer fresh(PrivatePortsDir(), 48);
  ASSERT_TRUE(modem.Open());
  EXPECT_FALSE(modem.PortGone());
}

}  // namespace
}  // namespace zqv
