#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/ports_dir.h"
#include "tests/support/test_peer.h"
#include "zqv/link/control_thread.h"
#include "zqv/link/link_messages.h"
#include "zqv/link/modem.h"
#include "zqv/link/port_settings.h"
#include "zqv/link/write_thread.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::PrivateLockDir;
using testing_support::PrivatePortsDir;

// The control thread's chunking, without its thread: chunks land in a queue the test reads.
class Chunking : public testing::Test {
 protected:
  Chunking() {
    control.FWriteThreadId = writes;
    control.FResponseEvent = &response;
  }
  void Load(const std::string& bytes) {
    TMemoryStream data;
    data.Write(bytes.data(), bytes.size());
    control.FillSendData(data);
    control.FSending = true;
  }
  std::string NextChunk() {
    control.NextChunk();
    auto m = writes->Take();
    if (!m) return "<none>";
    EXPECT_EQ(m->Block.size(), m->WParam + 1);
    EXPECT_EQ(m->Block.back(), 0);
    return std::string(reinterpret_cast<const char*>(m->Block.data()), m->WParam);
  }

  std::shared_ptr<TMessageQueue> writes = std::make_shared<TMessageQueue>();
  TEvent response;
  TControlThread control;
};

TEST_F(Chunking, DleBytesAreDoubledAndTheLastChunkCarriesTheTerminator) {
  Load(std::string(4096, '\x10') + "A\x10");
  EXPECT_EQ(NextChunk(), std::string(8192, '\x10'));
  EXPECT_EQ(NextChunk(), std::string("A\x10\x10\x10\x03"));
  EXPECT_FALSE(control.FSending);
  EXPECT_EQ(NextChunk(), "<none>");
}

TEST_F(Chunking, AFullLastChunkEndsTheStreamWithoutAnotherChunk) {
  control.FTerminator = '.';
  Load(std::string(4096, '\x10'));
  const std::string chunk = NextChunk();
  EXPECT_EQ(chunk.size(), 8194u);
  EXPECT_EQ(chunk.substr(8192), "\x10.");
  EXPECT_EQ(NextChunk(), "<none>");
}

TEST_F(Chunking, MovingTheDataToItsEndMakesTheNextChunkJustTheTerminator) {
  Load(std::string(10000, 'x'));
  EXPECT_EQ(NextChunk().size(), 4096u);
  control.MoveSendDataToEnd();
  EXPECT_EQ(NextChunk(), "\x10\x03");
}

TEST_F(Chunking, EmptyDataStillEndsWithTheTerminator) {
  Load("");
  EXPECT_EQ(NextChunk(), "\x10\x03");
}

// A stream ended early stops on the wire right after the chunk in progress, however many chunks
// were queued ahead of it. The two threads' steps run by hand, in one order they can take.
struct EarlyEnd {
  std::size_t dataBytes;
  std::size_t chunksAhead;
  int endAfterWrites;       // -1: never ended
  std::size_t wholeChunks;  // then DLE and the terminator
};

void PrintTo(const EarlyEnd& c, std::ostream* os) {
  *os << "bytes" << c.dataBytes << "ahead" << c.chunksAhead;
  if (c.endAfterWrites < 0) {
    *os << "never";
  } else {
    *os << "end" << c.endAfterWrites;
  }
}

class StreamEnd : public testing::TestWithParam<EarlyEnd> {};

TEST_P(StreamEnd, EndsAfterTheChunkInProgress) {
  const EarlyEnd c = GetParam();
  sim::PtyPeer peer(PrivatePortsDir(), 10);
  TSerialPort port(PrivateLockDir());
  ASSERT_EQ(port.Open("COM10"), TSerialPort::TOpenResult::Opened);
  ApplySettingsText(port, "38400,n,8,1", kFlowXonXoff);
  TEvent stop, response;
  auto writes = std::make_shared<TMessageQueue>();
  auto reports = std::make_shared<TMessageQueue>();
  TControlThread control;
  control.FWriteThreadId = writes;
  control.FResponseEvent = &response;
  control.FChunksAhead = c.chunksAhead;
  TWriteThread writer;
  writer.FCommHandle = &port;
  writer.FStopEvent = &stop;
  writer.FControlThreadId = reports;
  writer.FStreaming = &control.FSending;
  writer.FCut = &control.FCut;

  std::string data;
  for (std::size_t i = 0; i < c.dataBytes; ++i)
    data.push_back(static_cast<char>('a' + i / kChunkSize));
  TMemoryStream source;
  source.Write(data.data(), data.size());
  control.FillSendData(source);
  const std::string expected = data.substr(0, c.wholeChunks * kChunkSize) + "\x10\x03";
  std::optional<std::string> wire;
  std::thread far([&] { wire = peer.ReadExactly(expected.size(), 5s); });
  control.StartStream();
  int writesDone = 0;
  if (c.endAfterWrites == 0) control.MoveSendDataToEnd();
  while (std::optional<TMessage> block = writes->Take()) {
    ASSERT_TRUE(writer.WriteMessage(*block));
    while (std::optional<TMessage> report = reports->Take()) control.NextChunk();
    if (++writesDone == c.endAfterWrites) control.MoveSendDataToEnd();
  }
  far.join();
  EXPECT_EQ(wire.value_or("<timeout>"), expected);
  EXPECT_EQ(peer.ReadFor(50ms), "");
  EXPECT_FALSE(control.FSending);
}

INSTANTIATE_TEST_SUITE_P(ChunksAhead, StreamEnd,
                         testing::Values(
                             // Not ended: every chunk, whatever the depth.
                             EarlyEnd{3 * kChunkSize + 100, 0, -1, 4},
                             EarlyEnd{3 * kChunkSize + 100, 1, -1, 4},
                             // Ended during the first chunk: the chunk queued behind it is dropped.
                             EarlyEnd{4 * kChunkSize, 0, 0, 1}, EarlyEnd{4 * kChunkSize, 1, 0, 1},
                             EarlyEnd{4 * kChunkSize, 3, 0, 1},
                             // Ended during the second chunk.
                             EarlyEnd{4 * kChunkSize, 0, 1, 2}, EarlyEnd{4 * kChunkSize, 1, 1, 2},
                             EarlyEnd{4 * kChunkSize, 3, 1, 2},
                             // The last chunk was queued ahead: only its DLE and terminator go.
                             EarlyEnd{kChunkSize + 100, 1, 0, 1},
                             EarlyEnd{kChunkSize + 100, 3, 0, 1}),
                         testing::PrintToStringParamName());

// Only a running stream makes its next chunk on a completed write; with no stream a report
// would only wake the control thread.
TEST(WriteReports, ACompletedBlockIsReportedOnlyWhileAStreamRuns) {
  sim::PtyPeer peer(PrivatePortsDir(), 8);
  TSerialPort port(PrivateLockDir());
  ASSERT_EQ(port.Open("COM8"), TSerialPort::TOpenResult::Opened);
  ApplySettingsText(port, "38400,n,8,1", kFlowXonXoff);
  TEvent stop;
  std::atomic<bool> streaming{false};
  auto control = std::make_shared<TMessageQueue>();
  TWriteThread writer;
  writer.FCommHandle = &port;
  writer.FStopEvent = &stop;
  writer.FControlThreadId = control;
  writer.FStreaming = &streaming;
  for (const bool stream : {false, true, false}) {
    streaming = stream;
    ASSERT_TRUE(writer.WriteBlock(reinterpret_cast<const std::uint8_t*>("AT\r"), 3));
    EXPECT_EQ(peer.ReadExactly(3, 2s).value_or("<timeout>"), "AT\r");
    const std::optional<TMessage> report = control->Take();
    EXPECT_EQ(report.has_value(), stream) << "streaming " << stream;
    if (report) {
      EXPECT_EQ(report->Message, control_queue::UM_WRITTEN);
    }
  }
}

// A command written while a stream runs adds one chunk, so commands never stall the stream;
// and a command with no stream leaves nothing behind that would start one.
TEST(WriteReports, ACommandDuringAStreamStillEndsItOnTheWire) {
  sim::PtyPeer peer(PrivatePortsDir(), 9);
  TModem modem(PrivateLockDir());
  modem.FPortName = "COM9";
  ASSERT_TRUE(modem.Open());
  modem.Send("ATH\r");
  EXPECT_EQ(peer.ReadExactly(4, 2s).value_or("<timeout>"), "ATH\r");
  const std::string data(3 * kChunkSize + 5, 'v');
  modem.FTransmitData.Write(data.data(), data.size());
  modem.StartTransmit("AT#VTX");
  EXPECT_EQ(peer.ReadUntil("\r", 2s).value_or("<timeout>"), "AT#VTX\r");
  peer.Send("\r\nCONNECT\r\n");
  modem.Send("AT\r");
  const std::string wire = peer.ReadExactly(data.size() + 5, 5s).value_or("<timeout>");
  EXPECT_EQ(wire.substr(wire.size() - 2), "\x10\x03");
  std::string payload = wire.substr(0, wire.size() - 2);
  const std::size_t command = payload.find("AT\r");
  ASSERT_NE(command, std::string::npos);
  EXPECT_EQ(command % kChunkSize, 0u) << "the command lands between two chunks";
  payload.erase(command, 3);
  EXPECT_EQ(payload, data);
  EXPECT_EQ(peer.ReadFor(50ms), "");
}

// The link against a pseudo-terminal peer registered as COM<n>.
class LinkWire : public testing::Test {
 protected:
  LinkWire() : peer(PrivatePortsDir(), 7), modem(PrivateLockDir()) {
    modem.FPortName = "COM7";
    modem.SetSettings("38400,n,8,1");
  }
  sim::PtyPeer peer;
  TModem modem;
};

TEST_F(LinkWire, CommandsGoOutUnchangedAndEmptyOnesNotAtAll) {
  ASSERT_TRUE(modem.Open());
  modem.Send("");
  modem.Send("ATD5551234\r");
  modem.Send("AT");
  EXPECT_EQ(peer.ReadExactly(13, 2s).value_or("<timeout>"), "ATD5551234\rAT");
  EXPECT_EQ(peer.ReadFor(50ms), "");
}

TEST_F(LinkWire, TransmitStreamsAfterConnectWithStuffingAndTerminator) {
  ASSERT_TRUE(modem.Open());
  std::string data;
  for (int i = 0; i < 9000; ++i) data.push_back(static_cast<char>(i % 251));
  modem.FTransmitData.Write(data.data(), data.size());
  modem.SetTerminator(ETX);
  modem.StartTransmit("AT#VTX");
  EXPECT_FALSE(modem.FCommandModeEvent.IsSet());
  EXPECT_EQ(peer.ReadUntil("\r", 2s).value_or("<timeout>"), "AT#VTX\r");
  EXPECT_EQ(peer.ReadFor(100ms), "") << "nothing streams before CONNECT";
  peer.Send("\r\nCONNECT\r\n");
  std::string expected;
  for (char c : data) {
    expected.push_back(c);
    if (c == '\x10') expected.push_back(c);
  }
  expected += "\x10\x03";
  EXPECT_EQ(peer.ReadExactly(expected.size(), 5s).value_or("<timeout>"), expected);
  EXPECT_EQ(modem.FTransmitData.Size(), data.size()) << "the prepared data is kept";
}

TEST_F(LinkWire, TransmitWithoutDataSendsNothing) {
  ASSERT_TRUE(modem.Open());
  modem.StartTransmit("AT#VTX");
  EXPECT_FALSE(modem.FCommandModeEvent.IsSet());
  EXPECT_EQ(peer.ReadFor(100ms), "");
}

TEST_F(LinkWire, ReceiveEmptiesTheTransmitDataAndSendsItsCommand) {
  ASSERT_TRUE(modem.Open());
  modem.FTransmitData.Write("x", 1);
  modem.StartReceive("AT#VRX");
  EXPECT_EQ(modem.FTransmitData.Size(), 0u);
  EXPECT_EQ(peer.ReadUntil("\r", 2s).value_or("<timeout>"), "AT#VRX\r");
  peer.Send("\r\nCONNECT\r\n\x10\x10\x01\x02");
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (modem.ReceivedSize() < 3 && std::chrono::steady_clock::now() < deadline) {
    WaitForObjects({&modem.FCodeEvent}, 10);
  }
  EXPECT_EQ(modem.ReceivedData(), "\x10\x01\x02");
  EXPECT_EQ(modem.LinkMode(), kModeReceive);
  modem.AbortReceive();
  EXPECT_EQ(peer.ReadExactly(3, 2s).value_or("<timeout>"), "AT\r");
}

TEST_F(LinkWire, StopReceiveDoesNotResetTheResponseEventButACommandDoes) {
  ASSERT_TRUE(modem.Open());
  modem.FResponseEvent.Set();
  modem.AbortReceive();
  EXPECT_EQ(peer.ReadExactly(3, 2s).value_or("<timeout>"), "AT\r");
  EXPECT_TRUE(modem.FResponseEvent.IsSet());
  modem.Send("ATH\r");
  EXPECT_EQ(peer.ReadExactly(4, 2s).value_or("<timeout>"), "ATH\r");
  EXPECT_FALSE(modem.FResponseEvent.IsSet());
}

TEST_F(LinkWire, ResponsesArriveThroughTheReadThread) {
  ASSERT_TRUE(modem.Open());
  modem.Send("AT\r");
  ASSERT_TRUE(peer.ReadExactly(3, 2s));
  peer.SendBytewise("AT\r\r\nOK\r\n", 1ms);
  ASSERT_EQ(WaitForObjects({&modem.FResponseEvent}, 2000), 0);
  EXPECT_EQ(modem.TakeResponse(), "AT\r\r\nOK\r\n");
  EXPECT_EQ(modem.TakeResponse(), "");
  peer.Send(std::string(1, '\0'));
  std::this_thread::sleep_for(50ms);  // let the NUL arrive as a read of its own
  peer.Send("\r\nRING\r\n");
  ASSERT_EQ(WaitForObjects({&modem.FRingEvent}, 2000), 0);
  EXPECT_EQ(modem.TakeResponse(), "\r\nRING\r\n") << "a lone NUL read is dropped";
}

}  // namespace
}  // namespace zqv
