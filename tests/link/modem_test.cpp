#include "zqv/link/modem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "modemsim/transport/pty_peer.h"
#include "tests/support/ports_dir.h"
#include "zqv/link/read_thread.h"
#include "zqv/link/write_thread.h"
#include "zqv/os/serial_port.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::PrivateLockDir;
using testing_support::PrivatePortsDir;

std::string OpenError(TModem& modem) {
  try {
    modem.Open();
  } catch (const ECommsError& e) {
    return e.what();
  }
  return "<opened>";
}

std::string OpenDetail(TModem& modem) {
  try {
    modem.Open();
  } catch (const ECommsError& e) {
    return e.Detail();
  }
  return "<opened>";
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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
