// The link's open on POSIX: what a missing or held terminal raises, UUCP locks, one CPU and the
// terminal settings as another descriptor sees them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "modemsim/transport/pty_peer.h"
#include "tests/link/open_errors.h"
#include "tests/support/ports_dir.h"
#include "zqv/link/modem.h"
#include "zqv/link/read_thread.h"
#include "zqv/link/write_thread.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::OpenDetail;
using testing_support::OpenError;
using testing_support::PrivateLockDir;
using testing_support::PrivatePortsDir;

TEST(ModemOpen, FailuresRaiseTheirMessagesAndLeaveTheLinkClosed) {
  const auto dir = PrivatePortsDir();
  TModem modem(PrivateLockDir());
  modem.FPortName = "COM40";  // no entry and no /dev/ttyS39
  EXPECT_EQ(OpenError(modem), "Error opening com port");
  EXPECT_EQ(
      OpenDetail(modem).rfind("/dev/ttyS39: No such file or directory (COM40 has no entry", 0), 0u)
      << OpenDetail(modem);
  EXPECT_FALSE(modem.IsOpen());
  { std::ofstream(dir / "plain.txt") << "not a port"; }
  std::filesystem::create_symlink(dir / "plain.txt", dir / "COM41");
  modem.FPortName = "COM41";
  EXPECT_EQ(OpenError(modem), "File handle is not a comm handle. ");
  EXPECT_EQ(OpenDetail(modem),
            (dir / "plain.txt").string() + ": not a serial device (a regular file)");
  EXPECT_FALSE(modem.IsOpen());
  EXPECT_TRUE(modem.FTransmitData.Size() == 0);
}

TEST(ModemOpen, APortHeldByAnotherProcessDoesNotOpen) {
  sim::PtyPeer peer(PrivatePortsDir(), 42);
  const int other = open(peer.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    TModem holder(PrivateLockDir());
    holder.FPortName = "COM42";
    const bool opened = holder.Open();
    const char byte = opened ? '1' : '0';
    [[maybe_unused]] auto n = write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, '1');
  TModem modem(PrivateLockDir());
  modem.FPortName = "COM42";
  EXPECT_EQ(OpenError(modem), "Error opening com port");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  // The holder died without clearing exclusive mode, which stays while the peer keeps the
  // terminal open; nor did it remove its lock file, but a stale lock does not keep the port.
  EXPECT_EQ(OpenError(modem), "Error opening com port");
  ASSERT_EQ(ioctl(other, TIOCNXCL), 0);
  EXPECT_EQ(OpenError(modem), "<opened>");
  close(other);
}

TEST(ModemOpen, UucpLockFilesAreHonouredMadeAndRemoved) {
  sim::PtyPeer peer(PrivatePortsDir(), 43);
  const auto lockDir = PrivateLockDir();
  std::string name = peer.DevicePath().substr(5);
  for (char& c : name) c = c == '/' ? '_' : c;
  const auto lockFile = lockDir / ("LCK.." + name);
  {
    std::ofstream(lockFile) << "      " << getppid() << "\n";  // a live process of another owner
  }
  TModem modem(lockDir);
  modem.FPortName = "COM43";
  EXPECT_EQ(OpenError(modem), "Error opening com port");
  {
    std::ofstream(lockFile) << "  999999999\n";  // nobody
  }
  ASSERT_EQ(OpenError(modem), "<opened>");
  std::ifstream in(lockFile);
  long pid = 0;
  in >> pid;
  EXPECT_EQ(pid, static_cast<long>(getpid()));
  modem.Close();
  EXPECT_FALSE(std::filesystem::exists(lockFile));
}

// On one CPU a spin only keeps the thread it waits for from running: the setting is ignored.
TEST(ModemSpin, OnOneCpuTheSettingStaysOff) {
  std::thread pinned([] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    TModem modem(PrivateLockDir());
    modem.SetSpinMicroseconds(300);
    EXPECT_EQ(modem.SpinMicroseconds(), 0u);
  });
  pinned.join();
}

TEST(ModemSettings, SettingsOnAClosedLinkAreOnlyStored) {
  sim::PtyPeer peer(PrivatePortsDir(), 47);
  TModem modem(PrivateLockDir());
  EXPECT_EQ(modem.FSettings, "57600,n,8,1");
  EXPECT_EQ(modem.FPortName, "COM1");
  modem.SetSettings("9600,n,8,2");
  EXPECT_EQ(modem.FSettings, "9600,n,8,2");
  modem.FPortName = "COM47";
  // A descriptor opened before the link's exclusive open sees the settings the link applies.
  const int fd = open(peer.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(modem.Open());
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B9600);
  EXPECT_TRUE(tio.c_cflag & CSTOPB);  // a terminal keeps 8 bits, no parity; stop bits stay
  EXPECT_FALSE(tio.c_lflag & ECHO);
  modem.SetSettings("garbage");  // not understood: nothing changes
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B9600);
  modem.SetSettings("baud=19200 parity=N data=8 stop=1");
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B19200);
  EXPECT_FALSE(tio.c_cflag & CSTOPB);
  close(fd);
}

}  // namespace
}  // namespace zqv
