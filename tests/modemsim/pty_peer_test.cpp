#include "modemsim/transport/pty_peer.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

#include "test_client.h"
#include "tests/support/temp_dir.h"

namespace zqv::sim {
namespace {

using namespace std::chrono_literals;
using testing::TestClient;
using testing_support::TempDir;

TEST(PtyPeerRegistration, LinksComNameToSlaveAndRemovesItAtTheEnd) {
  TempDir dir;
  const auto ports = dir.Path() / "ports";  // created on demand
  const auto link = ports / "COM4";
  {
    PtyPeer peer(ports, 4);
    EXPECT_EQ(peer.DevicePath().rfind("/dev/pts/", 0), 0u) << peer.DevicePath();
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), peer.DevicePath());

    // A second peer takes the name over; the first one's end must not remove its link.
    {
      PtyPeer newer(ports, 4);
      EXPECT_EQ(std::filesystem::read_symlink(link), newer.DevicePath());
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    std::filesystem::create_symlink(peer.DevicePath(), link);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(PtyPeerRegistration, ReplacesStaleEntryAndSkipsRegistrationWithoutDirectory) {
  TempDir dir;
  std::filesystem::create_symlink("/nonexistent/tty", dir.Path() / "COM2");
  PtyPeer peer(dir.Path(), 2);
  EXPECT_EQ(std::filesystem::read_symlink(dir.Path() / "COM2"), peer.DevicePath());

  PtyPeer unregistered({}, 2);
  EXPECT_TRUE(unregistered.PortLink().empty());
  EXPECT_EQ(std::filesystem::read_symlink(dir.Path() / "COM2"), peer.DevicePath());
}

class PtyPeerTest : public ::testing::Test {
 protected:
  PtyPeer peer_{{}, 1};
  TestClient client_{peer_.DevicePath()};
};

TEST_F(PtyPeerTest, SlaveIsRawWithoutEchoOrLineEditing) {
  // Peer side raw: a CR is not turned into LF, nothing is echoed back, no line buffering.
  ASSERT_TRUE(client_.Write("AT\r"));
  EXPECT_EQ(peer_.ReadUntil("\r", 1s), "AT\r");
  peer_.Send("\r\nOK\r\n");
  EXPECT_EQ(client_.ReadExactly(6), "\r\nOK\r\n");
  EXPECT_EQ(client_.ReadFor(20ms), "");
  EXPECT_EQ(peer_.ReadFor(20ms), "");
}

TEST_F(PtyPeerTest, ReadsKeepWhatFollowsForTheNextCall) {
  ASSERT_TRUE(client_.Write(std::string("ATZ\rATE0\r\x10\x03tail", 15)));
  EXPECT_EQ(peer_.ReadUntil("\r", 1s), "ATZ\r");
  EXPECT_EQ(peer_.ReadUntil("\r", 1s), "ATE0\r");
  EXPECT_EQ(peer_.ReadExactly(2, 1s), std::string("\x10\x03", 2));
  // A pattern that never comes: nullopt after the timeout, and the bytes stay.
  EXPECT_EQ(peer_.ReadUntil("\r", 30ms), std::nullopt);
  EXPECT_EQ(peer_.ReadExactly(5, 30ms), std::nullopt);
  EXPECT_EQ(peer_.ReadExactly(4, 1s), "tail");
  // A pattern split over two writes is still found.
  ASSERT_TRUE(client_.Write("AT#V"));
  EXPECT_EQ(peer_.ReadUntil("#VTX\r", 30ms), std::nullopt);
  ASSERT_TRUE(client_.Write("TX\rAT"));
  EXPECT_EQ(peer_.ReadUntil("#VTX\r", 1s), "AT#VTX\r");
  EXPECT_EQ(peer_.ReadFor(30ms), "AT");
}

TEST_F(PtyPeerTest, ReadUntilReturnsAsSoonAsThePatternArrives) {
  std::thread writer([this] {
    std::this_thread::sleep_for(20ms);
    client_.Write("ATH\r");
  });
  // Waits for bytes that come later; returns with them, long before the limit.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(peer_.ReadUntil("\r", 10s), "ATH\r");
  writer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(PtyPeerTest, SplitSendArrivesInItsPieces) {
  const std::string answer = "\r\nVCON\r\n";
  std::thread sender([this, &answer] { peer_.SendSplit(answer, {6, 2, 99, 2}, 80ms); });
  const auto chunks = client_.ReadPieces(answer.size());
  sender.join();
  EXPECT_EQ(chunks, (std::vector<std::string>{"\r\n", "VCON", "\r\n"}));
}

TEST_F(PtyPeerTest, BytewiseSendArrivesOneByteAtATime) {
  const std::string answer = "\r\nOK\r\n";
  std::thread sender([this, &answer] { peer_.SendBytewise(answer, 40ms); });
  const auto chunks = client_.ReadPieces(answer.size());
  sender.join();
  EXPECT_EQ(chunks, (std::vector<std::string>{"\r", "\n", "O", "K", "\r", "\n"}));
}

TEST_F(PtyPeerTest, ClientMayCloseAndReopenThePortRepeatedly) {
  for (int round = 0; round < 5; ++round) {
    client_.Close();
    // No client: the master stays quiet and usable instead of reporting EIO.
    pollfd p{peer_.MasterFd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 10), 0) << "revents " << p.revents;
    EXPECT_EQ(peer_.ReadFor(10ms), "");
    ASSERT_TRUE(client_.Open(peer_.DevicePath()));
    ASSERT_TRUE(client_.Write("AT\r"));
    EXPECT_EQ(peer_.ReadUntil("\r", 1s), "AT\r");
    peer_.Send("\r\nOK\r\n");
    EXPECT_EQ(client_.ReadUntil("OK\r\n"), "\r\nOK\r\n");
  }
}

TEST_F(PtyPeerTest, VanishLooksLikeAnUnpluggedModem) {
  peer_.Vanish();
  peer_.Vanish();  // idempotent
  EXPECT_TRUE(peer_.Vanished());
  EXPECT_EQ(peer_.MasterFd(), -1);
  // The client's side hangs up: poll reports it at once and reads fail.
  pollfd p{client_.Fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  EXPECT_TRUE(p.revents & (POLLHUP | POLLERR)) << p.revents;
  EXPECT_EQ(client_.ReadSome(100ms), std::nullopt);
  // The peer itself stays harmless: sends are dropped, reads end at once.
  peer_.Send("\r\nOK\r\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(peer_.ReadUntil("\r", 10s), std::nullopt);
  EXPECT_EQ(peer_.ReadFor(10s), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace zqv::sim
