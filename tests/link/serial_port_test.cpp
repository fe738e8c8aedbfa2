#include "zqv/link/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "modemsim/pty_peer.h"
#include "tests/support/ports_dir.h"
#include "zqv/link/custom_rate.h"

namespace zqv {
namespace {

using testing_support::PrivateLockDir;
using testing_support::PrivatePortsDir;
using TResult = TSerialPort::TSettingsResult;

// A descriptor of the test's own on the peer's terminal: another program's view of the line.
struct OtherView {
  explicit OtherView(const sim::PtyPeer& peer)
      : fd(open(peer.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  ~OtherView() { close(fd); }
  termios Attributes() const {
    termios tio{};
    EXPECT_EQ(tcgetattr(fd, &tio), 0);
    return tio;
  }
  bool Exclusive() const {
    int on = 0;
    EXPECT_EQ(ioctl(fd, TIOCGEXCL, &on), 0);
    return on != 0;
  }
  int fd;
};

// The state a terminal has before anyone sets it up: line editing, echo, output processing.
void MakeCooked(int fd, speed_t speed) {
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  tio.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  tio.c_oflag |= OPOST | ONLCR;
  tio.c_iflag |= ICRNL | IXON;
  tio.c_cflag &= ~(CRTSCTS | CLOCAL);
  tio.c_cc[VMIN] = 1;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
}

std::filesystem::path LockFileOf(const sim::PtyPeer& peer) {
  std::string name = peer.DevicePath().substr(5);
  for (char& c : name) c = c == '/' ? '_' : c;
  return PrivateLockDir() / ("LCK.." + name);
}

TEST(SerialPortSettings, RawModeAndTheLinksFlagsWhateverTheText) {
  sim::PtyPeer peer(PrivatePortsDir(), 50);
  OtherView other(peer);
  TSerialPort port(PrivateLockDir());
  ASSERT_EQ(port.Open("COM50"), TSerialPort::TOpenResult::Opened);
  struct Case {
    const char* text;
    TResult result;
    speed_t speed;
  };
  const Case cases[] = {
      {"garbage", TResult::TextNotUnderstood, B19200},
      {"38400,n,8,1,7", TResult::TextNotUnderstood, B19200},
      {"", TResult::TextNotUnderstood, B19200},
      {"40,n,8,1", TResult::TextNotUnderstood, B19200},
      {"9600,n,8,1", TResult::Applied, B9600},
      {"baud=115200 stop=2", TResult::Applied, B115200},
  };
  for (const Case& c : cases) {
    MakeCooked(other.fd, B19200);
    EXPECT_EQ(port.ApplySettings(c.text, kFlowHardware), c.result) << c.text;
    const termios tio = other.Attributes();
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << c.text;
    EXPECT_EQ(tio.c_oflag & OPOST, 0u) << c.text;
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON), 0u) << c.text;
    EXPECT_EQ(tio.c_cflag & (CRTSCTS | CLOCAL | CREAD), CRTSCTS | CLOCAL | CREAD) << c.text;
    EXPECT_EQ(tio.c_cc[VMIN], 0) << c.text;
    EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.text;
  }
  MakeCooked(other.fd, B19200);
  EXPECT_EQ(port.ApplySettings("garbage", kFlowXonXoff), TResult::TextNotUnderstood);
  const termios tio = other.Attributes();
  EXPECT_EQ(tio.c_lflag & ICANON, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), IXON | IXOFF);
  EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
}

TEST(SerialPortSettings, RatesOutsideTheTableGoThroughTermios2) {
  sim::PtyPeer peer(PrivatePortsDir(), 51);
  OtherView other(peer);
  TSerialPort port(PrivateLockDir());
  ASSERT_EQ(port.Open("COM51"), TSerialPort::TOpenResult::Opened);
  struct Case {
    const char* text;
    std::uint32_t rate;
  };
  // After a rate outside the table, a table rate and a text that does not parse both leave
  // the input and output rates equal.
  const Case cases[] = {{"14400,n,8,1", 14400},  {"garbage", 14400}, {"9600", 9600},
                        {"baud=250000", 250000}, {"230400", 230400}, {"data=7", 230400}};
  for (const Case& c : cases) {
    port.ApplySettings(c.text, kFlowHardware);
    const auto rates = CurrentRates(other.fd);
    ASSERT_TRUE(rates) << c.text;
    EXPECT_EQ(rates->Output, c.rate) << c.text;
    EXPECT_EQ(rates->Input, c.rate) << c.text;
    EXPECT_EQ(other.Attributes().c_lflag & ICANON, 0u) << c.text;
  }
  port.ApplySettings("9600", kFlowHardware);
  const termios tio = other.Attributes();
  EXPECT_EQ(cfgetospeed(&tio), B9600);
}

TEST(SerialPortSettings, ADeviceWithoutLineSettingsSaysSo) {
  std::filesystem::create_symlink("/dev/null", PrivatePortsDir() / "COM52");
  TSerialPort port(PrivateLockDir());
  ASSERT_EQ(port.Open("COM52"), TSerialPort::TOpenResult::Opened);
  EXPECT_EQ(port.ApplySettings("9600,n,8,1", kFlowHardware), TResult::DeviceRefused);
  port.Close();
  std::filesystem::remove(PrivatePortsDir() / "COM52");
}

TEST(SerialPortExclusive, ATerminalAnotherProgramHoldsExclusiveIsRefusedAndStaysExclusive) {
  sim::PtyPeer peer(PrivatePortsDir(), 53);
  OtherView other(peer);
  TSerialPort port(PrivateLockDir());
  ASSERT_EQ(ioctl(other.fd, TIOCEXCL), 0);
  EXPECT_EQ(port.Open("COM53"), TSerialPort::TOpenResult::CannotOpen);
  port.Close();
  EXPECT_TRUE(other.Exclusive());
  EXPECT_FALSE(std::filesystem::exists(LockFileOf(peer)));
  // Exclusive mode that the port set itself is cleared at its close.
  ASSERT_EQ(ioctl(other.fd, TIOCNXCL), 0);
  ASSERT_EQ(port.Open("COM53"), TSerialPort::TOpenResult::Opened);
  EXPECT_TRUE(other.Exclusive());
  port.Close();
  EXPECT_FALSE(other.Exclusive());
}

}  // namespace
}  // namespace zqv
