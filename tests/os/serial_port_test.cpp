#include "zqv/os/serial_port.h"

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

#include "modemsim/transport/pty_peer.h"
#include "modemsim/transport/unique_fd.h"
#include "tests/support/ports_dir.h"
#include "zqv/link/port_settings.h"
#include "zqv/os/posix/custom_rate.h"

namespace zqv {
namespace {

using testing_support::PrivateLockDir;
using testing_support::PrivatePortsDir;
using TResult = TSerialPort::TSettingsResult;

// A descriptor of the test's own on the peer's terminal: another program's view of the line.
struct OtherView {
  explicit OtherView(const sim::PtyPeer& peer)
      : fd(open(peer.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  termios Attributes() const {
    termios tio{};
    EXPECT_EQ(tcgetattr(fd.Get(), &tio), 0);
    return tio;
  }
  bool Exclusive() const {
    int on = 0;
    EXPECT_EQ(ioctl(fd.Get(), TIOCGEXCL, &on), 0);
    return on != 0;
  }
  sim::UniqueFd fd;
};

// COM<n> on a peer's terminal of its own, a port to open it and another program's view of the
// line, made in that order.
struct ViewedPort {
  explicit ViewedPort(int com) : peer(PrivatePortsDir(), com) {}
  sim::PtyPeer peer;
  OtherView other{peer};
  TSerialPort port{PrivateLockDir()};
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

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string AsciiPid(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

std::string BinaryPid(pid_t pid) {
  const std::int32_t value = pid;
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

pid_t DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(SerialPortSettings, RawModeAndTheLinksFlagsWhateverTheText) {
  ViewedPort line(50);
  ASSERT_EQ(line.port.Open("COM50"), TSerialPort::TOpenResult::Opened);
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
    MakeCooked(line.other.fd.Get(), B19200);
    EXPECT_EQ(ApplySettingsText(line.port, c.text, kFlowHardware), c.result) << c.text;
    const termios tio = line.other.Attributes();
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << c.text;
    EXPECT_EQ(tio.c_oflag & OPOST, 0u) << c.text;
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON), 0u) << c.text;
    EXPECT_EQ(tio.c_cflag & (CRTSCTS | CLOCAL | CREAD), CRTSCTS | CLOCAL | CREAD) << c.text;
    EXPECT_EQ(tio.c_cc[VMIN], 0) << c.text;
    EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.text;
  }
  MakeCooked(line.other.fd.Get(), B19200);
  EXPECT_EQ(ApplySettingsText(line.port, "garbage", kFlowXonXoff), TResult::TextNotUnderstood);
  const termios tio = line.other.Attributes();
  EXPECT_EQ(tio.c_lflag & ICANON, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), IXON | IXOFF);
  EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
}

TEST(SerialPortSettings, RatesOutsideTheTableGoThroughTermios2) {
  ViewedPort line(51);
  ASSERT_EQ(line.port.Open("COM51"), TSerialPort::TOpenResult::Opened);
  struct Case {
    const char* text;
    std::uint32_t rate;
  };
  // After a rate outside the table, a table rate and a text that does not parse both leave
  // the input and output rates equal.
  const Case cases[] = {{"14400,n,8,1", 14400},  {"garbage", 14400}, {"9600", 9600},
                        {"baud=250000", 250000}, {"230400", 230400}, {"data=7", 230400}};
  for (const Case& c : cases) {
    ApplySettingsText(line.port, c.text, kFlowHardware);
    const auto rates = CurrentRates(line.other.fd.Get());
    ASSERT_TRUE(rates) << c.text;
    EXPECT_EQ(rates->Output, c.rate) << c.text;
    EXPECT_EQ(rates->Input, c.rate) << c.text;
    EXPECT_EQ(line.other.Attributes().c_lflag & ICANON, 0u) << c.text;
  }
  ApplySettingsText(line.port, "9600", kFlowHardware);
  const termios tio = line.other.Attributes();
  EXPECT_EQ(cfgetospeed(&tio), B9600);
}

TEST(SerialPortSettings, WhatIsAppliedIsReadBackAndATextChangesOnlyWhatItNames) {
  ViewedPort line(57);
  EXPECT_FALSE(line.port.CurrentSettings());  // closed
  EXPECT_EQ(line.port.ApplySettings(TLineSettings{}, kFlowHardware), TResult::DeviceRefused);
  ASSERT_EQ(line.port.Open("COM57"), TSerialPort::TOpenResult::Opened);
  // A pseudo-terminal keeps the rate and stop bits it is given, and always 8 bits, no parity.
  const TLineSettings cases[] = {
      {9600, 'n', 8, 2}, {14400, 'n', 8, 1}, {115200, 'n', 8, 2}, {2400, 'n', 8, 1}};
  for (const TLineSettings& c : cases) {
    SCOPED_TRACE(c.Baud);
    EXPECT_EQ(line.port.ApplySettings(c, kFlowHardware), TResult::Applied);
    EXPECT_EQ(line.port.CurrentSettings(), c);
  }
  // A text is read over what the line has: left-off fields keep the line's own.
  ASSERT_EQ(line.port.ApplySettings({9600, 'n', 8, 2}, kFlowHardware), TResult::Applied);
  EXPECT_EQ(ApplySettingsText(line.port, "baud=19200", kFlowHardware), TResult::Applied);
  EXPECT_EQ(line.port.CurrentSettings(), (TLineSettings{19200, 'n', 8, 2}));
  EXPECT_EQ(ApplySettingsText(line.port, "4800,n", kFlowHardware), TResult::Applied);
  EXPECT_EQ(line.port.CurrentSettings(), (TLineSettings{4800, 'n', 8, 2}));
  EXPECT_EQ(ApplySettingsText(line.port, "garbage", kFlowHardware), TResult::TextNotUnderstood);
  EXPECT_EQ(line.port.CurrentSettings(), (TLineSettings{4800, 'n', 8, 2}));
}

TEST(SerialPortSettings, ADeviceWithoutLineSettingsSaysSo) {
  std::filesystem::create_symlink("/dev/null", PrivatePortsDir() / "COM52");
  TSerialPort port(PrivateLockDir());
  ASSERT_EQ(port.Open("COM52"), TSerialPort::TOpenResult::Opened);
  EXPECT_EQ(ApplySettingsText(port, "9600,n,8,1", kFlowHardware), TResult::DeviceRefused);
  port.Close();
  std::filesystem::remove(PrivatePortsDir() / "COM52");
}

TEST(SerialPortExclusive, ATerminalAnotherProgramHoldsExclusiveIsRefusedAndStaysExclusive) {
  ViewedPort line(53);
  ASSERT_EQ(ioctl(line.other.fd.Get(), TIOCEXCL), 0);
  EXPECT_EQ(line.port.Open("COM53"), TSerialPort::TOpenResult::CannotOpen);
  line.port.Close();
  EXPECT_TRUE(line.other.Exclusive());
  EXPECT_FALSE(std::filesystem::exists(LockFileOf(line.peer)));
  // Exclusive mode that the port set itself is cleared at its close.
  ASSERT_EQ(ioctl(line.other.fd.Get(), TIOCNXCL), 0);
  ASSERT_EQ(line.port.Open("COM53"), TSerialPort::TOpenResult::Opened);
  EXPECT_TRUE(line.other.Exclusive());
  line.port.Close();
  EXPECT_FALSE(line.other.Exclusive());
}

TEST(SerialPortLock, LockFilesOfOtherProgramsAreReadAsTheyWriteThem) {
  sim::PtyPeer peer(PrivatePortsDir(), 54);
  const auto lockFile = LockFileOf(peer);
  const pid_t dead = DeadPid();
  struct Case {
    const char* what;
    std::string contents;
    int ageSeconds;
    bool held;
  };
  const Case cases[] = {
      {"live ASCII", AsciiPid(getppid()), 0, true},
      {"live binary", BinaryPid(getppid()), 0, true},
      {"live ASCII, short", std::to_string(getppid()) + "\n", 0, true},
      {"fresh empty", "", 0, true},
      {"dead ASCII", AsciiPid(dead), 0, false},
      {"dead binary", BinaryPid(dead), 0, false},
      {"empty long ago", "", 60, false},
      {"not a PID", "uucp\n", 0, false},
      {"this process, from before", AsciiPid(getpid()), 0, false},
  };
  for (const Case& c : cases) {
    { std::ofstream(lockFile, std::ios::binary) << c.contents; }
    std::filesystem::last_write_time(lockFile, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(c.ageSeconds));
    TSerialPort port(PrivateLockDir());
    const auto result = port.Open("COM54");
    if (c.held) {
      EXPECT_EQ(result, TSerialPort::TOpenResult::CannotOpen) << c.what;
      EXPECT_EQ(Contents(lockFile), c.contents) << c.what;
    } else {
      EXPECT_EQ(result, TSerialPort::TOpenResult::Opened) << c.what;
      EXPECT_EQ(Contents(lockFile), AsciiPid(getpid())) << c.what;
      port.Close();
      EXPECT_FALSE(std::filesystem::exists(lockFile)) << c.what;
    }
    std::filesystem::remove(lockFile);
  }
}

TEST(SerialPortLock, TheLockIsTakenBeforeTheDeviceIsOpened) {
  sim::PtyPeer peer(PrivatePortsDir(), 55);
  { std::ofstream(LockFileOf(peer)) << AsciiPid(getppid()); }
  const sim::UniqueFd owned(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  const int watch = owned.Get();
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, peer.DevicePath().c_str(), IN_OPEN), 0);
  TSerialPort port(PrivateLockDir());
  EXPECT_EQ(port.Open("COM55"), TSerialPort::TOpenResult::CannotOpen);
  alignas(inotify_event) char events[256];
  EXPECT_LT(read(watch, events, sizeof events), 0) << "the device was opened";
  std::filesystem::remove(LockFileOf(peer));
  ASSERT_EQ(port.Open("COM55"), TSerialPort::TOpenResult::Opened);
  EXPECT_GT(read(watch, events, sizeof events), 0);  // the watch sees opens
}

TEST(SerialPortLock, APortOfThisProcessKeepsItsLock) {
  sim::PtyPeer peer(PrivatePortsDir(), 56);
  TSerialPort first(PrivateLockDir());
  ASSERT_EQ(first.Open("COM56"), TSerialPort::TOpenResult::Opened);
  TSerialPort second(PrivateLockDir());
  EXPECT_EQ(second.Open("COM56"), TSerialPort::TOpenResult::CannotOpen);
  EXPECT_EQ(Contents(LockFileOf(peer)), AsciiPid(getpid()));
  first.Close();
  EXPECT_EQ(second.Open("COM56"), TSerialPort::TOpenResult::Opened);
}

}  // namespace
}  // namespace zqv
