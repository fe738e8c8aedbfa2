#include <poll.h>

#include "sim_fixture.h"
#include "tests/support/temp_dir.h"

namespace zqv::sim::testing {
namespace {

using testing_support::TempDir;

TEST_F(SimTest, SilentModemTakesCommandsButNeverAnswers) {
  modem_->Update([](Scenario& s) { s.silent = true; });
  ASSERT_TRUE(client_->Write("AT\rATD1\r"));
  EXPECT_TRUE(modem_->WaitForCommand("ATD", 1s));
  EXPECT_EQ(client_->ReadFor(50ms), "");
  modem_->Update([](Scenario& s) { s.silent = false; });
  EXPECT_EQ(Exchange("AT\r"), "AT\r\r\nOK\r\n");
}

TEST_F(SimTest, AnswerFaultsApplyToTheirCountOfAnswersOnly) {
  Exchange("ATE0\r");
  AnswerFault garbage;
  garbage.kind = AnswerFault::Kind::Garbage;
  garbage.count = 1;
  modem_->SetAnswerFault(garbage);
  ASSERT_TRUE(client_->Write("AT\r"));
  EXPECT_EQ(client_->ReadExactly(garbage.garbage.size()), garbage.garbage);
  EXPECT_EQ(Exchange("AT\r"), "\r\nOK\r\n");

  AnswerFault withheld;
  withheld.kind = AnswerFault::Kind::Silent;
  withheld.count = 2;
  modem_->SetAnswerFault(withheld);
  ASSERT_TRUE(client_->Write("AT\rATH\r"));
  EXPECT_EQ(client_->ReadFor(50ms), "");
  EXPECT_EQ(Exchange("AT\r"), "\r\nOK\r\n");
}

TEST_F(SimTest, SplitAnswerArrivesInItsPieces) {
  Exchange("ATE0\r");
  AnswerFault split;
  split.kind = AnswerFault::Kind::Split;
  split.cuts = {4, 2};
  split.gap = 80ms;
  modem_->SetAnswerFault(split);
  ASSERT_TRUE(client_->Write("AT\r"));
  EXPECT_EQ(client_->ReadPieces(6), (std::vector<std::string>{"\r\n", "OK", "\r\n"}));
}

TEST_F(SimTest, BytewiseAnswerArrivesOneByteAtATime) {
  Exchange("ATE0\r");
  AnswerFault bytewise;
  bytewise.kind = AnswerFault::Kind::Bytewise;
  bytewise.gap = 40ms;
  bytewise.count = 1;
  modem_->SetAnswerFault(bytewise);
  ASSERT_TRUE(client_->Write("AT\r"));
  EXPECT_EQ(client_->ReadPieces(6), (std::vector<std::string>{"\r", "\n", "O", "K", "\r", "\n"}));
}

TEST_F(SimTest, ScriptedGarbageGoesOutAtItsMoment) {
  Exchange("ATE0\r");
  Exchange("AT#CLS=8\r");
  modem_->At(Anchor::DialAnswer, 10ms, Action::Raw("\r\n+++\x01\r\n"));
  EXPECT_EQ(Exchange("ATD1\r", "VCON\r\n"), "\r\nVCON\r\n");
  EXPECT_EQ(client_->ReadExactly(8), "\r\n+++\x01\r\n");
}

TEST_F(SimTest, StalledReadingBacksUpTheCallersWrites) {
  Exchange("ATE0\r");
  modem_->StallReading(true);
  // The terminal's buffers fill up and the caller can write no more.
  const std::string block(4096, 'x');
  bool blocked = false;
  for (int i = 0; i < 1024 && !blocked; ++i) blocked = !client_->Write(block, 50ms);
  ASSERT_TRUE(blocked);
  const std::size_t before = modem_->Snapshot().wire.size();
  EXPECT_EQ(before, 5u) << "read while stalled";  // only "ATE0\r"
  modem_->StallReading(false);
  // Reading again: what backed up is taken and the caller can go on.
  ASSERT_TRUE(modem_->WaitUntil([](const Recording& r) { return r.wire.size() > 8192; }, 2s));
  ASSERT_TRUE(client_->Write("\rAT\r", 2s));
  EXPECT_EQ(client_->ReadUntil("OK\r\n", 5s), "\r\nOK\r\n");
}

TEST_F(SimTest, VanishingLooksLikeAnUnpluggedModem) {
  modem_->Vanish();
  EXPECT_TRUE(modem_->Snapshot().vanished);
  pollfd p{client_->Fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  EXPECT_TRUE(p.revents & (POLLHUP | POLLERR));
  EXPECT_EQ(client_->ReadSome(10ms), std::nullopt);
  EXPECT_FALSE(client_->Write("AT\r", 50ms));
}

TEST_F(SimTest, ScriptedVanishCutsAVoiceTransmitShort) {
  VoiceMode();
  modem_->At(Anchor::TransmitStart, 30ms, Action::Unplug());
  EXPECT_EQ(Exchange("AT#VTX\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
  const std::string frame = "\xfe\xfe" + std::string(33, '\xd0') + std::string("\0\xa5\xa5", 3);
  bool failed = false;
  for (int i = 0; i < 1000 && !failed; ++i) failed = !client_->Write(frame, 200ms);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(modem_->WaitUntil([](const Recording& r) { return r.vanished; }, 1s));
  EXPECT_FALSE(modem_->Snapshot().transmits.at(0).ended);
}

TEST(SimModemPort, ClientClosesAndReopensTheRegisteredPortManyTimes) {
  TempDir dir;
  SimModem modem(SimTest::Fast(), {dir.Path() / "ports", 7});
  const auto link = dir.Path() / "ports" / "COM7";
  ASSERT_EQ(modem.PortLink(), link);
  for (int round = 0; round < 20; ++round) {
    TestClient client(link.string());
    ASSERT_GE(client.Fd(), 0);
    ASSERT_TRUE(client.Write("AT\r"));
    ASSERT_EQ(client.ReadUntil("OK\r\n"), "AT\r\r\nOK\r\n") << "round " << round;
  }
  EXPECT_EQ(modem.CommandLines().size(), 20u);
}

TEST(SimModemPort, RegistrationIsRemovedWithTheModem) {
  TempDir dir;
  const auto link = dir.Path() / "COM2";
  {
    SimModem modem(SimTest::Fast(), {dir.Path(), 2});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

}  // namespace
}  // namespace zqv::sim::testing
