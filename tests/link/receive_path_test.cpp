#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/read_thread_events.h"
#include "zqv/link/read_thread.h"

namespace zqv {
namespace {

// A read thread that is never started: its decoder is fed bytes as reads would deliver them.
class ReceivePath : public testing::Test, protected testing_support::ReadThreadEvents {
 protected:
  ReceivePath() { Wire(reader); }
  void Feed(const std::string& bytes) {
    reader.HandleBlock(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  void ResetEvents() {
    for (TEvent* e : {&code, &response, &commandMode, &transmit, &ring}) e->Reset();
  }

  TReadThread reader;
};

TEST_F(ReceivePath, EchoAndResultInOneReadGiveOneResponse) {
  Feed("AT\r\r\nOK\r\n");
  EXPECT_TRUE(response.IsSet());
  EXPECT_EQ(reader.TakeResponse(), "AT\r\r\nOK\r\n");
  EXPECT_EQ(reader.TakeResponse(), "");
  EXPECT_TRUE(reader.FDecoder.FLine.empty());
}

TEST_F(ReceivePath, ResultSplitOverReadsIsRecognisedAtItsLastByte) {
  Feed("\r\nVCON\r");
  EXPECT_FALSE(response.IsSet());
  EXPECT_EQ(reader.TakeResponse(), "");
  Feed("\n");
  EXPECT_TRUE(response.IsSet());
  EXPECT_EQ(reader.TakeResponse(), "\r\nVCON\r\n");
}

TEST_F(ReceivePath, TextWithoutResultWaitsForTheNextResult) {
  Feed("+FCO\r\n");
  EXPECT_FALSE(response.IsSet());
  Feed("\r\nOK\r\n");
  EXPECT_EQ(reader.TakeResponse(), "+FCO\r\n\r\nOK\r\n");
}

TEST_F(ReceivePath, AFloodKeepsOnlyTheNewestTextNotYetTaken) {
  constexpr std::size_t kLimit = TReadThread::kPendingTextLimit;
  // Reads of 512 bytes, as the thread makes them.
  auto flood = [&](const std::string& unit, std::size_t bytes) {
    std::string block;
    while (block.size() < 512) block += unit;
    for (std::size_t fed = 0; fed < bytes; fed += block.size()) Feed(block);
  };
  struct Case {
    const char* name;
    std::string unit;
    std::function<std::string()> pending;
  } cases[] = {
      {"text without a result code", "+FLOOD\r", [&] { return reader.FDecoder.FLine; }},
      {"result codes not taken", "\r\nOK\r\n", [&] { return reader.FDecoder.FResponse; }},
      {"codes not taken", std::string{'\x10', '1'}, [&] { return reader.TakeCodes(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flood(c.unit, 4 << 20);
    const std::string pending = c.pending();
    EXPECT_LE(pending.size(), kLimit);
    EXPECT_GE(pending.size(), kLimit / 2 - c.unit.size());
    reader.TakeResponse();
    reader.TakeCodes();
    reader.FDecoder.FLine.clear();
  }

  // The text kept is the newest, and a result code whose last byte comes just after the
  // oldest bytes were dropped is still recognised.
  ResetEvents();
  const std::string end = "tail\r\nVCON\r\n";
  Feed(std::string(kLimit - end.size() + 2, 'x') + end);
  EXPECT_TRUE(response.IsSet());
  const std::string text = reader.TakeResponse();
  EXPECT_LE(text.size(), kLimit);
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  EXPECT_TRUE(reader.FDecoder.FLine.empty());
}

TEST_F(ReceivePath, ResultCodesMoveTheModesAndEvents) {
  struct Case {
    const char* name;
    std::uint8_t modeBefore;
    std::uint8_t pendingBefore;
    const char* bytes;
    std::uint8_t mode;
    std::uint8_t pending;
    bool commandMode;
    bool transmit;
    bool ring;
  } cases[] = {
      {"OK", 2, 2, "\r\nOK\r\n", 0, 0, true, false, false},
      {"VCON", 2, 1, "\r\nVCON\r\n", 0, 0, true, false, false},
      {"RING", 2, 2, "\r\nRING\r\n", 2, 0, true, false, true},
      {"ERROR", 0, 1, "\r\nERROR\r\n", 0, 0, true, false, false},
      {"BUSY", 0, 2, "\r\nBUSY\r\n", 0, 0, true, false, false},
      {"NO CARRIER in transmit", 2, 2, "\r\nNO CARRIER\r\n", 2, 0, true, false, false},
      {"NO DIAL TONE", 0, 0, "\r\nNO DIAL TONE\r\n", 0, 0, true, false, false},
      {"NO DIALTONE", 0, 0, "\r\nNO DIALTONE\r\n", 0, 0, true, false, false},
      {"CONNECT, nothing pending", 0, 0, "\r\nCONNECT\r\n", 0, 0, false, false, false},
      {"CONNECT for a receive", 0, 1, "\r\nCONNECT\r\n", 1, 1, false, false, false},
      {"CONNECT for a transmit", 0, 2, "\r\nCONNECT\r\n", 2, 2, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reader.FDecoder.FMode = c.modeBefore;
    reader.FDecoder.FPendingMode = c.pendingBefore;
    ResetEvents();
    commandMode.Set();
    Feed(c.bytes);
    EXPECT_EQ(reader.FDecoder.FMode, c.mode);
    EXPECT_EQ(reader.FDecoder.FPendingMode, c.pending);
    EXPECT_EQ(commandMode.IsSet(), c.commandMode);
    EXPECT_EQ(transmit.IsSet(), c.transmit);
    EXPECT_EQ(ring.IsSet(), c.ring);
    EXPECT_TRUE(response.IsSet());
    EXPECT_EQ(reader.TakeResponse(), c.bytes);
  }
}

TEST_F(ReceivePath, VoiceReceiveStoresDataAndOnlyDleEtxEndsIt) {
  reader.FDecoder.FMode = kModeReceive;
  Feed(std::string("a\x10\x10") + "b\x10\x1a" + "\r\nRING\r\n");
  EXPECT_FALSE(response.IsSet());
  EXPECT_FALSE(ring.IsSet());
  EXPECT_EQ(reader.ReceivedData(), std::string("a\x10") + "b\x10\x10" + "\r\nRING\r\n");
  EXPECT_EQ(reader.ReceivedSize(), 13u);
  Feed("\x10\x03");
  EXPECT_EQ(reader.FDecoder.FMode, kModeCommand);
  EXPECT_TRUE(commandMode.IsSet());
  EXPECT_TRUE(code.IsSet());
  Feed("\r\nOK\r\n");
  EXPECT_EQ(reader.TakeResponse(), "\r\nOK\r\n");
}

TEST_F(ReceivePath, CodesAreCollectedAndDleEtxDropsThoseNotTaken) {
  Feed(
      "\x10"
      "1\x10"
      "2");
  EXPECT_TRUE(code.IsSet());
  EXPECT_EQ(reader.TakeCodes(), "12");
  Feed(
      "\x10"
      "3\x10"
      "#");
  reader.FDecoder.FMode = kModeTransmit;
  reader.FDecoder.FPendingMode = kModeTransmit;
  commandMode.Reset();
  Feed("\x10\x03");
  EXPECT_EQ(reader.TakeCodes(), "\x03");
  EXPECT_EQ(reader.FDecoder.FMode, kModeCommand);
  EXPECT_EQ(reader.FDecoder.FPendingMode, kModeCommand);
  EXPECT_TRUE(commandMode.IsSet());
}

TEST_F(ReceivePath, DleAtTheEndOfOneReadPairsWithTheNextRead) {
  Feed("\x10");
  EXPECT_FALSE(code.IsSet());
  Feed("5");
  EXPECT_EQ(reader.TakeCodes(), "5");
  reader.FDecoder.FMode = kModeReceive;
  Feed("\x10");
  Feed("\x10");
  EXPECT_EQ(reader.ReceivedData(), "\x10");
}

TEST_F(ReceivePath, NulAmongOtherBytesIsData) {
  reader.FDecoder.FMode = kModeReceive;
  Feed(std::string("\0x", 2));
  EXPECT_EQ(reader.ReceivedSize(), 2u);
}

TEST_F(ReceivePath, ExtraPatternEqualToOkAlwaysReportsOk) {
  // Index 10 is never reached while the extra pattern is "\r\nOK\r\n": the mode ends either way.
  reader.FDecoder.FMode = kModeTransmit;
  Feed("\r\nOK\r\n");
  EXPECT_EQ(reader.FDecoder.FMode, kModeCommand);
}

// A receive is handed over in pieces as it comes; what nobody takes is kept only up to a bound.
TEST_F(ReceivePath, ReceivedDataIsDrainedInPiecesAndBoundedWhenNotTaken) {
  TEvent data;
  reader.FDataEvent = &data;
  reader.FDecoder.FMode = kModeReceive;
  Feed("abc");
  EXPECT_TRUE(data.IsSet());
  data.Reset();
  EXPECT_EQ(reader.TakeReceived(), "abc");
  EXPECT_EQ(reader.TakeReceived(), "");
  Feed(
      "\x10\x10"
      "d");
  EXPECT_TRUE(data.IsSet());
  EXPECT_EQ(reader.TakeReceived(),
            "\x10"
            "d");
  EXPECT_EQ(reader.ReceivedSize(), 5u) << "counted since the receive began, taken or not";

  constexpr std::size_t kLimit = TReceiveDecoder::kReceivedLimit;
  const std::string block(4096, 'v');
  for (std::size_t fed = 0; fed < kLimit + 3 * block.size(); fed += block.size()) Feed(block);
  EXPECT_EQ(reader.ReceivedData().size(), kLimit);
  EXPECT_EQ(reader.ReceivedDropped(), 3 * block.size());
  EXPECT_EQ(reader.ReceivedSize(), 5 + kLimit + 3 * block.size());
  EXPECT_EQ(reader.TakeReceived().size(), kLimit);
  Feed("e");
  EXPECT_EQ(reader.TakeReceived(), "e") << "taken, it has room again";
  reader.ClearReceived();
  EXPECT_EQ(reader.ReceivedDropped(), 0u);
}

// A modem that ends a receive without DLE ETX: the link ends it in the decoder.
TEST_F(ReceivePath, ForcedCommandModeEndsTheReceive) {
  reader.FDecoder.FMode = kModeReceive;
  commandMode.Reset();
  Feed("\r\nOK\r\n");
  EXPECT_EQ(reader.FDecoder.FMode, kModeReceive) << "in a receive a result code is data";
  reader.ForceCommandMode();
  EXPECT_EQ(reader.FDecoder.FMode, kModeCommand);
  EXPECT_TRUE(commandMode.IsSet());
  Feed("\r\nOK\r\n");
  EXPECT_EQ(reader.TakeResponse(), "\r\nOK\r\n");
}

}  // namespace
}  // namespace zqv
