// A play stopped at the terminal is heard at the far end for no longer than the chunk being
// written, the modem's FIFO and what the port itself holds: the simulated modem paces the line,
// keeps a FIFO of 500 ms and holds the link back (RTS/CTS by reading no more, XON/XOFF in band).
// A pseudo-terminal stands in for the port; its kernel buffer is where a UART's would be.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "modemsim/session/sim_modem.h"
#include "tests/support/ports_dir.h"
#include "zqv/link/control_thread.h"
#include "zqv/link/modem.h"
#include "zqv/os/event.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::PrivateLockDir;
using testing_support::PrivatePortsDir;

constexpr int kCom = 14;
constexpr std::size_t kFrame = 160;  // mu-law bytes in 20 ms

// How much a pseudo-terminal's kernel buffer takes from the terminal's side unread.
std::size_t PtyCapacity() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return 0;
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
  std::size_t held = 0;
  if (slave >= 0) {
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    const std::string block(256, 'x');
    for (ssize_t n = 0; (n = ::write(slave, block.data(), block.size())) > 0;)
      held += static_cast<std::size_t>(n);
    ::close(slave);
  }
  ::close(master);
  return held;
}

class StopHeard : public testing::TestWithParam<const char*> {};

TEST_P(StopHeard, WithinTheChunkInProgressTheFifoAndThePortsBuffer) {
  sim::Scenario s;
  s.dialect = sim::Dialect::V253;
  s.codecs = {sim::Codec::Ulaw};
  s.framePeriod = 2ms;  // ten times the line's pace
  sim::SimModem far(s, {PrivatePortsDir(), kCom});
  const std::size_t fifo = 25 * kFrame;  // the default 500 ms

  TModem modem(PrivateLockDir());
  modem.FPortName = "COM" + std::to_string(kCom);
  const std::string flow = GetParam();
  modem.FFlowControl = flow == "2,1" ? kFlowXonXoff : kFlowHardware;
  ASSERT_TRUE(modem.Open());
  modem.FResponseEvent.Reset();
  const std::string setup = "AT+FCLASS=8;+VSM=130,8000;+IFC=" + flow;
  modem.Send(setup + "\r");
  ASSERT_EQ(WaitForObjects({&modem.FResponseEvent}, 2000), 0);
  ASSERT_TRUE(far.WaitForCommand(setup, 1s));

  // A minute of voice without DLE in it.
  const std::string voice(60 * 50 * kFrame, '\x55');
  modem.FTransmitData.Write(voice.data(), voice.size());
  modem.StartTransmit("AT+VTX");
  ASSERT_TRUE(far.WaitUntil(
      [](const sim::Recording& r) {
        return !r.transmits.empty() && r.transmits[0].goodFrames >= 100;
      },
      10s));
  modem.EndTransmitNow();
  const int atStop = far.Snapshot().transmits.at(0).goodFrames;
  ASSERT_TRUE(far.WaitForTransmitEnd(20s));
  const sim::VoiceTransmit played = far.Snapshot().transmits.at(0);
  EXPECT_EQ(played.lost, 0u);
  EXPECT_LE(played.maxHeld, fifo);
  EXPECT_GT(played.goodFrames, atStop);
  const auto heardAfter = static_cast<std::size_t>(played.goodFrames - atStop) * kFrame;
  // One frame more for the one being played when the stop was taken.
  const std::size_t port = PtyCapacity();
  ASSERT_GT(port, 0u);
  EXPECT_LE(heardAfter, fifo + kChunkSize + port + kFrame)
      << "heard after the stop: " << heardAfter / kFrame << " frames";
  modem.Close();
}

INSTANTIATE_TEST_SUITE_P(Flow, StopHeard, testing::Values("2,2", "2,1"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param) == "2,1" ? "XonXoff" : "RtsCts";
                         });

}  // namespace
}  // namespace zqv
