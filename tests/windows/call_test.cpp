// The library as a Windows program against the simulated modem on a real COM port: the port
// itself, then whole calls through the component. The port number comes in ZQV_TEST_COM.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pump_until.h"
#include "zqv/link/port_settings.h"
#include "zqv/os/serial_port.h"
#include "zqv/voicefile/voice_codec.h"
#include "zqv/voicefile/wav49_block.h"
#include "zqv/zqv.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;

int TestCom() {
  const char* text = std::getenv("ZQV_TEST_COM");
  return text != nullptr ? std::atoi(text) : 0;
}

std::string PortName() {
  return "COM" + std::to_string(TestCom());
}

// Reads until `want` has come or the time is up.
std::string ReadUntil(const TSerialPort& port, const std::string& want,
                      std::chrono::milliseconds limit = 3s) {
  TEvent stop;
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (got.find(want) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    if (port.WaitReadable(stop, 100) != TPortWait::Data) continue;
    std::uint8_t buffer[256];
    const auto n = port.Read(buffer, sizeof buffer);
    if (!n) break;
    got.append(reinterpret_cast<const char*>(buffer), *n);
  }
  return got;
}

bool WriteAll(const TSerialPort& port, const std::string& text) {
  TEvent stop;
  std::size_t done = 0;
  while (done < text.size()) {
    const auto n =
        port.Write(reinterpret_cast<const std::uint8_t*>(text.data()) + done, text.size() - done);
    if (!n) return false;
    done += *n;
    if (done < text.size() && port.WaitWritable(stop, 1000) == TPortWait::Gone) return false;
  }
  return port.WaitWritable(stop, 1000) == TPortWait::Data;
}

TEST(Win32SerialPort, CommandsGoOutAndAnswersComeBackInPieces) {
  ASSERT_NE(TestCom(), 0) << "run through run-with-simulator";
  TSerialPort port;
  ASSERT_EQ(port.Open(PortName()), TSerialPort::TOpenResult::Opened);
  EXPECT_EQ(ApplySettingsText(port, "38400,n,8,1", kFlowHardware),
            TSerialPort::TSettingsResult::Applied);
  EXPECT_EQ(ApplySettingsText(port, "not settings", kFlowHardware),
            TSerialPort::TSettingsResult::TextNotUnderstood);
  // Many round trips: an answer split over reads, or a wake-up lost, shows within a few.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(WriteAll(port, "AT\r"));
    ASSERT_NE(ReadUntil(port, "OK\r\n").find("OK\r\n"), std::string::npos) << "round " << i;
  }
  // A long command goes out whole, however the port cuts the write.
  const std::string longLine = "AT" + std::string(3000, ' ') + "\r";
  ASSERT_TRUE(WriteAll(port, longLine));
  EXPECT_NE(ReadUntil(port, "OK\r\n", 5s).find("OK\r\n"), std::string::npos);
}

TEST(Win32SerialPort, ASecondOpenIsRefusedUntilTheFirstCloses) {
  TSerialPort first, second;
  ASSERT_EQ(first.Open(PortName()), TSerialPort::TOpenResult::Opened);
  EXPECT_EQ(second.Open(PortName()), TSerialPort::TOpenResult::CannotOpen);
  first.Close();
  EXPECT_EQ(second.Open(PortName()), TSerialPort::TOpenResult::Opened) << second.OpenFailure();
  EXPECT_EQ(first.Open("COM0"), TSerialPort::TOpenResult::CannotOpen);
}

TEST(Win32SerialPort, AFailedOpenSaysWhichDeviceAndWhy) {
  TSerialPort first, second;
  ASSERT_EQ(first.Open(PortName()), TSerialPort::TOpenResult::Opened);
  EXPECT_TRUE(first.OpenFailure().empty());
  ASSERT_EQ(second.Open(PortName()), TSerialPort::TOpenResult::CannotOpen);
  EXPECT_NE(second.OpenFailure().find("\\\\.\\" + PortName()), std::string::npos)
      << second.OpenFailure();
  EXPECT_NE(second.OpenFailure().find("has it open"), std::string::npos) << second.OpenFailure();
  // A port the system does not have.
  ASSERT_EQ(second.Open("COM199"), TSerialPort::TOpenResult::CannotOpen);
  EXPECT_NE(second.OpenFailure().find("\\\\.\\COM199: the system has no such port"),
            std::string::npos)
      << second.OpenFailure();
  ASSERT_EQ(second.Open("LPT1"), TSerialPort::TOpenResult::CannotOpen);
  EXPECT_NE(second.OpenFailure().find("names no port"), std::string::npos) << second.OpenFailure();
  first.Close();
  EXPECT_EQ(second.Open(PortName()), TSerialPort::TOpenResult::Opened) << second.OpenFailure();
  EXPECT_TRUE(second.OpenFailure().empty());
}

TEST(Win32SerialPort, AnIdleWaitEndsByItsLimitOrTheStopEventAndDataStillComes) {
  TSerialPort port;
  ASSERT_EQ(port.Open(PortName()), TSerialPort::TOpenResult::Opened);
  ApplySettingsText(port, "38400,n,8,1", kFlowHardware);
  TEvent stop;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.WaitReadable(stop, 100), TPortWait::TimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    stop.Set();
  });
  EXPECT_EQ(port.WaitReadable(stop, kInfinite), TPortWait::Stopped);
  stopper.join();
  // A wait given up leaves the port as good as before.
  ASSERT_TRUE(WriteAll(port, "AT\r"));
  EXPECT_NE(ReadUntil(port, "OK\r\n").find("OK\r\n"), std::string::npos);
}

// The port's queue fills during a voice transmit, as the modem takes the data at the line's
// pace: a write that cannot end at once reports nothing until it has, so that a count always
// means bytes written, with nothing of them still in flight.
TEST(Win32SerialPort, AWriteReportsWhatWasWrittenNotWhatWasQueued) {
  TSerialPort port;
  ASSERT_EQ(port.Open(PortName()), TSerialPort::TOpenResult::Opened);
  ApplySettingsText(port, "38400,n,8,1", kFlowHardware);
  for (const auto& [command, answer] : {std::pair<std::string, std::string>{"AT#CLS=8\r", "OK"},
                                        {"ATD5551234\r", "VCON"},
                                        {"AT#VTX\r", "CONNECT"}}) {
    ASSERT_TRUE(WriteAll(port, command));
    ASSERT_NE(ReadUntil(port, answer).find(answer), std::string::npos) << command;
  }
  TEvent stop;
  const std::vector<std::uint8_t> piece(380, 0x55);  // 200 ms of voice data
  // The modem takes 1900 bytes a second: writes fill the port's queue within a few seconds'
  // worth, and one then stays in flight.
  for (int i = 0; i < 2000; ++i) {
    const auto n = port.Write(piece.data(), piece.size());
    ASSERT_TRUE(n.has_value()) << "write " << i;
    if (*n == 0) {
      EXPECT_EQ(port.WaitWritable(stop, 0), TPortWait::TimedOut) << "write " << i;
      return;
    }
    ASSERT_EQ(*n, piece.size());
    ASSERT_EQ(port.WaitWritable(stop, 0), TPortWait::Data)
        << "write " << i << " reported " << *n << " bytes still in flight";
  }
  FAIL() << "the port's queue never filled";
}

// A component on this thread, pumped as a console host does it.
class Win32Call : public testing::Test {
 protected:
  Win32Call() {
    zqv.SetCommPort(TestCom());
    zqv.SetOnComplete([this](TObject*) {
      completions.push_back(zqv.TakeOperation());
      errors.push_back(zqv.LastError());
    });
  }

  bool AwaitCompletions(std::size_t count, std::chrono::milliseconds limit = 15s) {
    return testing_support::PumpUntil([&] { return completions.size() >= count; }, limit);
  }

  TZQV zqv{nullptr};
  std::vector<std::int32_t> completions;
  std::vector<std::int32_t> errors;
};

TEST_F(Win32Call, OpenDialDigitsPlayHangUpClose) {
  zqv.SetEndOfInput("#");
  zqv.OpenPort(true);
  ASSERT_TRUE(AwaitCompletions(1));
  ASSERT_EQ(errors.back(), 0) << zqv.ErrorText();
  zqv.Dial("5551234");
  ASSERT_TRUE(AwaitCompletions(2));
  EXPECT_EQ(errors.back(), 0) << zqv.ErrorText();
  // The simulator presses 1 2 # just after the answer: three codes, of which the end of input
  // is not handed on.
  zqv.WaitDTMF(3, 10000);
  ASSERT_TRUE(AwaitCompletions(3));
  EXPECT_EQ(errors.back(), 0) << zqv.ErrorText();
  EXPECT_EQ(zqv.GetDTMF(), "12");
  zqv.PlayFiles(ZQV_SAMPLES_DIR "/greeting.wav", 20000);
  ASSERT_TRUE(AwaitCompletions(4));
  EXPECT_EQ(errors.back(), 0) << zqv.ErrorText();
  zqv.HangUp();
  ASSERT_TRUE(AwaitCompletions(5));
  EXPECT_EQ(errors.back(), 0) << zqv.ErrorText();
  zqv.OpenPort(false);
  ASSERT_TRUE(AwaitCompletions(6));
  EXPECT_FALSE(zqv.IsPortOpen());
  EXPECT_EQ(completions,
            (std::vector<std::int32_t>{opOpen, opDial, opDTMF, opPlay, opHangUp, opClose}));
}

// The GSM frames the simulator sends for a record (tests/windows/gsm-frames): frame k starts
// with the signature nibble and k's low bits, the rest of it is k.
std::array<std::uint8_t, 33> SentFrame(std::size_t k) {
  std::array<std::uint8_t, 33> frame;
  frame.fill(static_cast<std::uint8_t>(k));
  frame[0] = static_cast<std::uint8_t>(0xD0 | (k & 15));
  return frame;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t Little32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// With the "#" set the modem's GSM frames go to the WAV as they came, not re-coded.
TEST_F(Win32Call, ARecordKeepsTheModemsFramesInAGsmWav) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("zqv-record-" + std::to_string(TestCom()) + ".wav");
  std::filesystem::remove(file);
  zqv.OpenPort(true);
  ASSERT_TRUE(AwaitCompletions(1));
  ASSERT_EQ(errors.back(), 0) << zqv.ErrorText();
  zqv.Dial("5551234");
  ASSERT_TRUE(AwaitCompletions(2));
  ASSERT_EQ(errors.back(), 0) << zqv.ErrorText();
  zqv.RecordFile(file.string(), 1500);
  ASSERT_TRUE(AwaitCompletions(3));
  EXPECT_EQ(errors.back(), 0) << zqv.ErrorText();
  zqv.HangUp();
  ASSERT_TRUE(AwaitCompletions(4));

  const std::vector<std::uint8_t> wav = ReadFile(file);
  std::filesystem::remove(file);
  constexpr std::size_t kHeader = 60, kBlock = 65;
  ASSERT_GT(wav.size(), kHeader);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(wav[20] | wav[21] << 8, 0x31) << "GSM 6.10";
  const std::uint32_t dataSize = Little32(wav, 56);
  ASSERT_EQ(wav.size(), kHeader + dataSize);
  ASSERT_EQ(dataSize % kBlock, 0u);
  std::vector<std::array<std::uint8_t, 33>> frames;
  for (std::size_t at = kHeader; at < wav.size(); at += kBlock) {
    std::array<std::uint8_t, 66> pair{};
    RepackWav49Block(wav.data() + at, pair.data());
    for (std::size_t half = 0; half < 2; ++half) {
      std::array<std::uint8_t, 33> frame{};
      std::copy_n(pair.begin() + 33 * half, 33, frame.begin());
      frames.push_back(frame);
    }
  }
  // Most of 1.5 s of voice came (75 frames at the line's pace); the first ones are those sent.
  ASSERT_GE(frames.size(), 25u);
  for (std::size_t k = 0; k < std::min<std::size_t>(frames.size(), 50); ++k) {
    ASSERT_EQ(frames[k], SentFrame(k)) << "frame " << k;
  }
}

// A V.253 modem that lists no GSM 06.10: the voice files' GSM is turned into G.711 mu-law for
// the play and the modem's mu-law back into GSM for the record, by the libgsm this build carries.
TEST_F(Win32Call, AV253CallInMuLawPlaysAndRecordsThroughTheHostsGsmCoder) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("zqv-record-" + std::to_string(TestCom()) + ".wav");
  std::filesystem::remove(file);
  zqv.SetDialect(TDialect::V253);
  zqv.OpenPort(true);
  ASSERT_TRUE(AwaitCompletions(1));
  ASSERT_EQ(errors.back(), 0) << zqv.ErrorText();
  EXPECT_EQ(zqv.VoiceCodec(), "G.711 mu-law");
  zqv.Dial("5551234");
  ASSERT_TRUE(AwaitCompletions(2));
  ASSERT_EQ(errors.back(), 0) << zqv.ErrorText();
  zqv.PlayFiles(ZQV_SAMPLES_DIR "/greeting.wav", 20000);
  ASSERT_TRUE(AwaitCompletions(3));
  EXPECT_EQ(errors.back(), 0) << zqv.ErrorText();
  zqv.RecordFile(file.string(), 1500);
  ASSERT_TRUE(AwaitCompletions(4));
  EXPECT_EQ(errors.back(), 0) << zqv.ErrorText();
  zqv.HangUp();
  ASSERT_TRUE(AwaitCompletions(5));

  // The simulator sends the caller's speech (samples/caller.wav): the GSM WAV holds voice.
  const std::vector<std::uint8_t> wav = ReadFile(file);
  std::filesystem::remove(file);
  constexpr std::size_t kHeader = 60, kBlock = 65;
  ASSERT_GT(wav.size(), kHeader + 10 * kBlock);
  EXPECT_EQ(wav[20] | wav[21] << 8, 0x31) << "GSM 6.10";
  std::vector<std::uint8_t> frames;
  for (std::size_t at = kHeader; at + kBlock <= wav.size(); at += kBlock) {
    std::array<std::uint8_t, 66> pair{};
    RepackWav49Block(wav.data() + at, pair.data());
    // Each GSM frame as the voice data frame the decoder takes.
    for (std::size_t half = 0; half < 2; ++half) {
      frames.insert(frames.end(), {0xFE, 0xFE});
      frames.insert(frames.end(), pair.begin() + 33 * half, pair.begin() + 33 * (half + 1));
      frames.insert(frames.end(), {0x00, 0xA5, 0xA5});
    }
  }
  std::vector<std::int16_t> samples;
  VoiceDecoder(VoiceCodecKind::Gsm).Decode(frames, samples);
  ASSERT_FALSE(samples.empty());
  double energy = 0;
  for (const std::int16_t sample : samples) energy += double(sample) * sample;
  EXPECT_GT(energy / samples.size(), 1e5) << "the record came out as silence";
}

}  // namespace
}  // namespace zqv
