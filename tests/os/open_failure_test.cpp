#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "modemsim/transport/pty_peer.h"
#include "tests/support/ports_dir.h"
#include "tests/support/temp_dir.h"
#include "zqv/os/serial_port.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;
using testing_support::PrivateLockDir;
using testing_support::PrivatePortsDir;
using TOpenResult = TSerialPort::TOpenResult;

// Every piece must be in the text.
::testing::AssertionResult Holds(const std::string& text, const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) {
    if (text.find(piece) == std::string::npos) {
      return ::testing::AssertionFailure() << "\"" << piece << "\" is not in \"" << text << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

std::string LockFileOf(const sim::PtyPeer& peer) {
  std::string name = peer.DevicePath().substr(5);
  for (char& c : name) c = c == '/' ? '_' : c;
  return (PrivateLockDir() / ("LCK.." + name)).string();
}

std::string OwnProcessName() {
  std::ifstream in("/proc/self/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// A child of the test that lives until the test ends it: a live PID another program would own.
struct LiveChild {
  LiveChild() : pid(fork()) {
    if (pid == 0) {
      for (;;) pause();
    }
  }
  ~LiveChild() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid_t pid;
};

// A live child that has named itself `name` (at most 15 bytes) before the test goes on.
struct NamedChild {
  explicit NamedChild(const char* name) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_NAME, name);
      (void)!write(ready[1], "", 1);
      for (;;) pause();
    }
    char byte;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    close(ready[1]);
  }
  ~NamedChild() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid_t pid;
};

TEST(SerialPortOpenFailure, FilesThatAreNoPortSayWhereTheNameLedAndWhy) {
  const fs::path dir = PrivatePortsDir();
  const fs::path plain = dir / "plain.txt";
  { std::ofstream(plain) << "not a port"; }
  fs::create_directories(dir / "folder");
  struct Case {
    const char* what;
    std::string portName;
    std::optional<fs::path> entryTarget;
    TOpenResult result;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"no entry and no default device",
       "COM200",
       std::nullopt,
       TOpenResult::CannotOpen,
       {"/dev/ttyS199: No such file or directory",
        "COM200 has no entry in the ports folder " + dir.string(), (dir / "COM200").string()}},
      {"an entry to a missing device",
       "COM61",
       dir / "unplugged",
       TOpenResult::CannotOpen,
       {(dir / "unplugged").string() + ": No such file or directory",
        "the ports entry " + (dir / "COM61").string(), "plugged in"}},
      {"an entry to a regular file",
       "COM62",
       plain,
       TOpenResult::NotCharacterDevice,
       {plain.string() + ": not a serial device (a regular file)"}},
      {"an entry to a directory",
       "COM63",
       dir / "folder",
       TOpenResult::CannotOpen,
       {(dir / "folder").string() + ": Is a directory: not a serial device"}},
      {"a name that is no COMn and has no entry",
       "modem",
       std::nullopt,
       TOpenResult::CannotOpen,
       {"\"modem\" names no port", "the ports folder " + dir.string()}},
  };
  TSerialPort port(PrivateLockDir());
  for (const Case& c : cases) {
    if (c.entryTarget) fs::create_symlink(*c.entryTarget, dir / c.portName);
    EXPECT_EQ(port.Open(c.portName), c.result) << c.what;
    EXPECT_TRUE(Holds(port.OpenFailure(), c.pieces)) << c.what;
    if (c.entryTarget) fs::remove(dir / c.portName);
  }
  fs::remove(plain);
  fs::remove(dir / "folder");
}

TEST(SerialPortOpenFailure, AHeldTerminalSaysWhoHoldsIt) {
  sim::PtyPeer peer(PrivatePortsDir(), 64);
  const std::string device = peer.DevicePath();
  TSerialPort port(PrivateLockDir());
  {
    LiveChild holder;
    { std::ofstream(LockFileOf(peer)) << "      " << holder.pid << "\n"; }
    EXPECT_EQ(port.Open("COM64"), TOpenResult::CannotOpen);
    EXPECT_TRUE(
        Holds(port.OpenFailure(), {device + ": locked by process " + std::to_string(holder.pid) +
                                       " (" + OwnProcessName() + ")",
                                   "lock file " + LockFileOf(peer)}));
  }
  fs::remove(LockFileOf(peer));
  ASSERT_EQ(port.Open("COM64"), TOpenResult::Opened);
  EXPECT_EQ(port.OpenFailure(), "") << "an open that succeeds leaves no reason behind";
  port.Close();

  // Exclusive mode or a flock of another program, whichever it uses.
  for (const int how : {0, 1}) {
    const int other = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(how == 0 ? ioctl(other, TIOCEXCL) : flock(other, LOCK_EX), 0);
    EXPECT_EQ(port.Open("COM64"), TOpenResult::CannotOpen) << how;
    EXPECT_EQ(port.OpenFailure(),
              device + ": Device or resource busy: another program holds it exclusively")
        << how;
    ioctl(other, TIOCNXCL);
    close(other);
  }
}

// /run/lock is writable by anyone, so the holder named there may be any process at all.
TEST(SerialPortOpenFailure, AHolderNamedWithTerminalEscapesIsPrintedEscaped) {
  sim::PtyPeer peer(PrivatePortsDir(), 65);
  TSerialPort port(PrivateLockDir());
  NamedChild holder("\x1b]0;x\x07\x1b[2J\xff");
  { std::ofstream(LockFileOf(peer)) << "      " << holder.pid << "\n"; }
  EXPECT_EQ(port.Open("COM65"), TOpenResult::CannotOpen);
  const std::string why = port.OpenFailure();
  EXPECT_TRUE(Holds(
      why, {"locked by process " + std::to_string(holder.pid) + " (<ESC>]0;x<BEL><ESC>[2J<xFF>)"}));
  EXPECT_EQ(why.find('\x1b'), std::string::npos) << why;
  fs::remove(LockFileOf(peer));
}

// Root opens whatever it likes, so the open runs in a child that has become nobody; any other
// user owns the terminal it makes and is shut out by taking the owner's bits away.
TEST(SerialPortOpenFailure, ADeviceTheUserMayNotOpenNamesTheGroupToJoin) {
  sim::PtyPeer peer({}, 0);
  const std::string device = peer.DevicePath();
  const passwd* nobody = getpwnam("nobody");
  const group* dialout = getgrnam("dialout");
  if (geteuid() == 0) {
    if (nobody == nullptr) GTEST_SKIP() << "root, and there is no user nobody to become";
    if (dialout != nullptr) {
      ASSERT_EQ(chown(device.c_str(), 0, dialout->gr_gid), 0);
    }
    ASSERT_EQ(chmod(device.c_str(), 0660), 0);
  } else {
    ASSERT_EQ(chmod(device.c_str(), 0), 0);
  }
  struct stat st {};
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  const group* owners = getgrgid(st.st_gid);
  ASSERT_NE(owners, nullptr) << "the terminal's group has no name";
  const std::string groupName = owners->gr_name;

  // A ports folder the child can read, whoever it is.
  const testing_support::TempDir portsDir("zqv-open");
  const fs::path& ports = portsDir.Path();
  fs::permissions(ports, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::create_symlink(device, ports / "COM65");

  const fs::path locks = PrivateLockDir();  // the child may not look inside the private folder
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    std::string text;
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                           setuid(nobody->pw_uid) != 0)) {
      text = "SKIP";
    } else {
      setenv("ZQV_PORTS", ports.c_str(), 1);
      TSerialPort port(locks);
      text = port.Open("COM65") == TOpenResult::CannotOpen ? port.OpenFailure() : "<opened>";
    }
    [[maybe_unused]] const auto n = write(pipeFds[1], text.data(), text.size());
    _exit(0);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  if (text == "SKIP") GTEST_SKIP() << "root cannot become nobody here";
  EXPECT_EQ(text, device + ": Permission denied: add your user to the " + groupName +
                      " group and log in again");
  if (geteuid() == 0 && dialout != nullptr) {
    EXPECT_EQ(groupName, "dialout");
  }
}

}  // namespace
}  // namespace zqv
