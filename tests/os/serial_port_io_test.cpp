#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/ports_dir.h"
#include "tests/support/test_peer.h"
#include "zqv/link/port_settings.h"
#include "zqv/os/serial_port.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::PrivateLockDir;
using testing_support::PrivatePortsDir;

// The port as the link threads see it, against a pseudo-terminal peer.
class SerialPortIo : public testing::Test {
 protected:
  SerialPortIo() : peer_(PrivatePortsDir(), 60), port_(PrivateLockDir()) {
    EXPECT_EQ(port_.Open("COM60"), TSerialPort::TOpenResult::Opened);
    ApplySettingsText(port_, "38400,n,8,1", kFlowXonXoff);
  }

  std::string ReadAll() {
    std::string text;
    std::uint8_t buffer[64];
    while (port_.WaitReadable(stop_, 200) == TPortWait::Data) {
      const auto n = port_.Read(buffer, sizeof buffer);
      if (!n || *n == 0) break;
      text.append(reinterpret_cast<const char*>(buffer), *n);
    }
    return text;
  }

  sim::PtyPeer peer_;
  TSerialPort port_;
  TEvent stop_;
};

TEST_F(SerialPortIo, WaitsReportDataStopAndLimit) {
  EXPECT_EQ(port_.WaitReadable(stop_, 0), TPortWait::TimedOut);
  peer_.Send("OK\r\n");
  EXPECT_EQ(ReadAll(), "OK\r\n");
  EXPECT_EQ(port_.WaitWritable(stop_, 1000), TPortWait::Data);
  stop_.Set();
  peer_.Send("x");
  EXPECT_EQ(port_.WaitReadable(stop_, 1000), TPortWait::Stopped) << "the stop wins over data";
  EXPECT_EQ(port_.WaitWritable(stop_, 1000), TPortWait::Stopped);
}

TEST_F(SerialPortIo, WritesReachThePeerAndPurgeDropsWhatWaits) {
  const std::string text = "AT\r";
  EXPECT_EQ(port_.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            std::optional<std::size_t>(text.size()));
  EXPECT_EQ(peer_.ReadExactly(3, 2s).value_or("<timeout>"), "AT\r");
  peer_.Send("stale");
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (port_.BytesWaiting() < 5 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(port_.BytesWaiting(), 5u);
  port_.Purge(false, true);
  EXPECT_EQ(port_.BytesWaiting(), 0u);
  EXPECT_EQ(port_.WaitReadable(stop_, 0), TPortWait::TimedOut);
}

// Closing the link purges the input while its read thread may be between a wait that saw data
// and its read: the read then ends at once with nothing rather than waiting for more bytes.
TEST_F(SerialPortIo, AReadAfterAPurgeEmptiedTheQueueEndsAtOnce) {
  peer_.Send("OK\r\n");
  ASSERT_EQ(port_.WaitReadable(stop_, 2000), TPortWait::Data);
  port_.Purge(false, true);
  std::uint8_t buffer[64];
  auto read = std::async(std::launch::async, [&] { return port_.Read(buffer, sizeof buffer); });
  const bool ended = read.wait_for(10s) == std::future_status::ready;
  if (!ended) peer_.Send("x");  // lets a read that waits end, so that the test can
  EXPECT_TRUE(ended) << "the read waited for bytes after the purge";
  EXPECT_EQ(read.get(), std::optional<std::size_t>(0));
}

TEST_F(SerialPortIo, AVanishedPeerIsGoneForWaitsAndReads) {
  peer_.Vanish();
  // A hang-up may come as readiness with a failing read, or as a wait that is gone at once.
  const TPortWait r = port_.WaitReadable(stop_, 1000);
  ASSERT_TRUE(r == TPortWait::Data || r == TPortWait::Gone);
  std::uint8_t byte = 0;
  EXPECT_EQ(port_.Read(&byte, 1), std::nullopt);
  EXPECT_EQ(port_.Write(&byte, 1), std::nullopt);
}

}  // namespace
}  // namespace zqv
