// Receives against a scripted modem that misbehaves: floods the line, never ends a receive
// with DLE ETX, or sends a code in the same read as its CONNECT.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/worker/receive_bounds_fixture.h"
#include "zqv/voicefile/gsm_wav.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing_support::receive_bounds;

TEST_F(ReceiveBounds, AFloodOfVoiceStopsAtWhatTheLimitAllowsAndTheFileIsValid) {
  const fs::path file = dir / "msg.wav";
  StartRecord(file, 1000);
  peer.Send("\r\nCONNECT\r\n");
  // Voice at the speed of the pseudo-terminal, far past the line rate: 8 MiB, whether asked
  // to stop or not.
  std::thread flood([&] {
    std::string block;
    while (block.size() < 16 * 1024) block += VoiceFrame();
    for (std::size_t sent = 0; sent < (8u << 20); sent += block.size()) peer.Send(block);
  });
  const auto abort = peer.ReadUntil("AT\r", 60s);
  flood.join();
  ASSERT_TRUE(abort);
  peer.Send("\x10\x03\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete(60s));
  EXPECT_FALSE(completion.result);
  // 1900 bytes a second of GSM voice data for 1000 ms, a tenth more and two seconds.
  EXPECT_EQ(completion.errorText,
            "Record stopped: the modem sent more voice than 1000 ms allow (5890 bytes)");
  ASSERT_EQ(completion.writtenFile, file.string());
  const std::string wav = Content(file);
  ASSERT_GE(wav.size(), kGsmWavHeaderSize);
  EXPECT_EQ(Little32(wav, 4), wav.size() - 8);
  EXPECT_EQ(Little32(wav, 56), wav.size() - kGsmWavHeaderSize);
  // 5890 bytes hold 155 frames: 78 blocks, filled to 78 (even).
  EXPECT_EQ(wav.size() - kGsmWavHeaderSize, 78u * 65);
  TMemoryStream stream;
  stream.LoadFromFile(file.string());
  ASSERT_EQ(PrepareVoiceFile(stream), 0);
  EXPECT_EQ(stream.Size(), 156u * VoiceFrameSize);
}

TEST_F(ReceiveBounds, AReceiveTheModemNeverEndsIsEndedByTheLinkAndTheNextRequestRuns) {
  SetTimeScale(10);
  const fs::path file = dir / "msg.wav";
  StartRecord(file, 500);
  peer.Send("\r\nCONNECT\r\n" + VoiceFrame() + VoiceFrame());
  EXPECT_EQ(peer.ReadExactly(3, 10s).value_or("<timeout>"), "AT\r");
  peer.Send("\r\nOK\r\n");  // no DLE ETX
  ASSERT_TRUE(AwaitComplete(20s));
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(completion.errorText, "The modem did not end the receive (no DLE ETX)");
  EXPECT_EQ(modem.LinkMode(), kModeCommand);
  // What came is kept.
  EXPECT_EQ(completion.writtenFile, file.string());
  // The link takes the next request as usual: its command and the modem's answer.
  worker.Post(worker_queue::UM_HANGUP);
  ASSERT_EQ(NextCommand(), "ATH\r");
  peer.Send("\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
}

TEST_F(ReceiveBounds, ACodeInTheSameReadAsConnectEndsTheRecord) {
  StartRecord(dir / "msg.wav", 600000);
  peer.Send(
      "\r\nCONNECT\r\n\x10"
      "s");
  EXPECT_EQ(peer.ReadExactly(3, 10s).value_or("<timeout>"), "AT\r");
  peer.Send("\x10\x03\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result) << completion.errorText;
  EXPECT_EQ(worker.TakeDigits(), "s");
}

TEST_F(ReceiveBounds, ALoneNulWithinAReceiveIsData) {
  StartRecord(dir / "msg.wav", 600000);
  peer.Send("\r\nCONNECT\r\n");
  const auto receiving = [&] { return modem.LinkMode() == kModeReceive; };
  ASSERT_TRUE(Eventually(receiving, 5s));
  peer.Send(std::string(1, '\0'));
  ASSERT_TRUE(Eventually([&] { return modem.ReceivedSize() == 1; }, 5s));
  peer.Send(
      "\x10"
      "s");
  EXPECT_EQ(peer.ReadExactly(3, 10s).value_or("<timeout>"), "AT\r");
  peer.Send("\x10\x03\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
}

TEST_F(ReceiveBounds, AnExistingFileIsRefusedBeforeTheVoiceIsTaken) {
  const fs::path file = dir / "msg.wav";
  std::ofstream(file) << "older";
  worker.Post(worker_queue::UM_RECORD, {.timeout = 1000, .file = file.string()});
  ASSERT_TRUE(AwaitComplete());
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(completion.errorText, "Cannot write '" + file.string() + "': it already exists");
  EXPECT_EQ(peer.ReadFor(300ms), "") << "no receive was started";
  EXPECT_EQ(Content(file), "older");
}

}  // namespace
}  // namespace zqv
