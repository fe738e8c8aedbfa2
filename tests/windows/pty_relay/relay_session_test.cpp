#include "tests/windows/pty_relay/relay_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "modemsim/transport/unique_fd.h"
#include "tests/support/temp_dir.h"

namespace zqv::relay {
namespace {

namespace fs = std::filesystem;
using sim::UniqueFd;

// What arrives on `fd` within a second, up to and including `end`.
std::string ReadUntil(int fd, const std::string& end) {
  std::string text;
  while (text.find(end) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) break;
    char chunk[256];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

class RelaySession : public testing::Test {
 protected:
  RelaySession() {
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    client = UniqueFd(pair[0]);
    server = std::thread(ServeConnection, pair[1], dosdevices.Path());
  }
  ~RelaySession() override {
    client.Reset();
    server.join();
  }
  void Say(const std::string& text) {
    ASSERT_EQ(::write(client.Get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  testing_support::TempDir dosdevices{"zqv-relay"};
  UniqueFd client;
  std::thread server;
};

TEST_F(RelaySession, RelaysBothWaysAndTakesTheTerminalAndItsLinkAwayAtTheEnd) {
  Say("COM7\n");
  ASSERT_EQ(ReadUntil(client.Get(), "\n"), "ok\n");
  const fs::path link = dosdevices.Path() / "com7";
  ASSERT_TRUE(fs::is_symlink(link));
  const fs::path device = fs::read_symlink(link);
  UniqueFd port(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
  ASSERT_TRUE(port.Valid());

  // Bytes that came with the request line's reply, and a DLE, pass unchanged.
  Say(std::string("\r\nOK\r\n\x10\x03", 8));
  EXPECT_EQ(ReadUntil(port.Get(), "\x03"), std::string("\r\nOK\r\n\x10\x03", 8));
  ASSERT_EQ(::write(port.Get(), "ATZ\r", 4), 4);
  EXPECT_EQ(ReadUntil(client.Get(), "\r"), "ATZ\r");

  // The client's end of the connection unplugs the modem: the relay closes its side once the
  // terminal and its link are gone.
  ::shutdown(client.Get(), SHUT_WR);
  EXPECT_EQ(ReadUntil(client.Get(), "<never>"), "");
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(RelaySession, ARequestThatNamesNoPortGetsNoTerminal) {
  Say("COMX\n");
  EXPECT_EQ(ReadUntil(client.Get(), "\n"), "");
  EXPECT_TRUE(fs::is_empty(dosdevices.Path()));
}

}  // namespace
}  // namespace zqv::relay
