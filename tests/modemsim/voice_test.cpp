#include <gsm.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include "modemsim/voice/wav_file.h"
#include "sim_fixture.h"
#include "tests/support/temp_dir.h"

namespace zqv::sim::testing {
namespace {

using testing_support::TempDir;

struct GsmFree {
  void operator()(gsm_state* g) const { gsm_destroy(g); }
};
using Gsm = std::unique_ptr<gsm_state, GsmFree>;

// Voice as a terminal would play it, made and decoded with libgsm directly.
struct Voice {
  std::vector<std::string> gsm;  // 33-byte frames
  std::string data;              // the 38-byte voice frames
  std::vector<std::int16_t> decoded;
};

std::string Frame(const std::string& gsm) {
  return "\xfe\xfe" + gsm + std::string("\0\xa5\xa5", 3);
}

Voice Tone(int frames, bool withDlePair = true) {
  Voice v;
  Gsm encoder(gsm_create());
  for (int f = 0; f < frames; ++f) {
    gsm_signal pcm[160];
    for (int i = 0; i < 160; ++i)
      pcm[i] = static_cast<gsm_signal>(8000 * std::sin(2 * M_PI * 440 * (f * 160 + i) / 8000.0));
    gsm_byte out[33];
    gsm_encode(encoder.get(), pcm, out);
    v.gsm.emplace_back(reinterpret_cast<char*>(out), 33);
  }
  if (withDlePair && frames > 1) v.gsm[1][5] = v.gsm[1][6] = kDleByte;  // still a GSM frame
  Gsm decoder(gsm_create());
  for (const std::string& g : v.gsm) {
    v.data += Frame(g);
    gsm_byte in[33];
    std::copy(g.begin(), g.end(), in);
    gsm_signal pcm[160];
    EXPECT_EQ(gsm_decode(decoder.get(), in, pcm), 0);
    v.decoded.insert(v.decoded.end(), pcm, pcm + 160);
  }
  return v;
}

std::string SilenceGsm() {
  Gsm encoder(gsm_create());
  gsm_signal pcm[160] = {};
  gsm_byte out[33];
  gsm_encode(encoder.get(), pcm, out);
  return std::string(reinterpret_cast<char*>(out), 33);
}

const std::string kDleEtx("\x10\x03", 2);

class VoiceTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    VoiceMode();
  }
  void StartTransmit() { EXPECT_EQ(Exchange("AT#VTX\r", "CONNECT\r\n"), "\r\nCONNECT\r\n"); }
};

TEST_F(VoiceTest, TransmitIsPlayedAtLinePaceDecodedAndAnsweredWithVcon) {
  const Voice voice = Tone(20);
  modem_->SendCodes("b", Anchor::TransmitStart, 10ms);
  StartTransmit();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(client_->Write(Stuff(voice.data) + kDleEtx));
  // The busy tone arrives while the modem plays; VCON only once everything was played.
  EXPECT_EQ(client_->ReadUntil("VCON\r\n"),
            "\x10"
            "b\r\nVCON\r\n");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 19 * 5ms);

  ASSERT_TRUE(modem_->WaitForTransmitEnd(1s));
  const Recording r = modem_->Snapshot();
  ASSERT_EQ(r.transmits.size(), 1u);
  const VoiceTransmit& t = r.transmits[0];
  EXPECT_EQ(t.data, voice.data);
  EXPECT_EQ(t.frames, voice.gsm);
  EXPECT_EQ(t.samples, voice.decoded);
  EXPECT_EQ(t.goodFrames, 20);
  EXPECT_EQ(t.badFrames, 0);
  EXPECT_EQ(t.undecodable, 0);
  EXPECT_EQ(t.lateFrames, 0);  // all of it was there ahead of time
  EXPECT_GE(t.maxGap, 4ms);
  EXPECT_EQ(Exchange("AT\r"), "\r\nOK\r\n");  // back in command mode
}

TEST_F(VoiceTest, MalformedFramesAreCountedNotPlayed) {
  const Voice voice = Tone(3, false);
  std::string data = Frame(voice.gsm[0]);
  data += "\xff\xfe" + voice.gsm[1] + std::string("\0\xa5\xa5", 3);  // bad header
  std::string notGsm = voice.gsm[2];
  notGsm[0] = '\x00';  // wrong signature nibble
  data += Frame(notGsm);
  data += Frame(voice.gsm[2]).substr(0, 10);  // a piece before the end
  StartTransmit();
  ASSERT_TRUE(client_->Write(Stuff(data) + kDleEtx));
  EXPECT_EQ(client_->ReadUntil("VCON\r\n"), "\r\nVCON\r\n");
  const VoiceTransmit t = modem_->Snapshot().transmits.at(0);
  EXPECT_EQ(t.goodFrames, 2);
  EXPECT_EQ(t.undecodable, 1);
  EXPECT_EQ(t.badFrames, 2);
  EXPECT_EQ(t.samples.size(), 160u);
}

TEST_F(VoiceTest, DataThatComesLateShowsAsGaps) {
  modem_->Update([](Scenario& s) { s.framePeriod = 10ms; });
  const Voice voice = Tone(6);
  StartTransmit();
  ASSERT_TRUE(client_->Write(Stuff(voice.data.substr(0, 3 * 38))));
  EXPECT_EQ(client_->ReadFor(80ms), "");
  ASSERT_TRUE(client_->Write(Stuff(voice.data.substr(3 * 38)) + kDleEtx));
  EXPECT_EQ(client_->ReadUntil("VCON\r\n"), "\r\nVCON\r\n");
  const VoiceTransmit t = modem_->Snapshot().transmits.at(0);
  EXPECT_GE(t.lateFrames, 1);
  EXPECT_GE(t.maxGap, 50ms);
  EXPECT_EQ(t.samples, voice.decoded);  // nothing lost, only late
}

TEST_F(VoiceTest, ModemHoldsNoMoreThanItsBufferAhead) {
  modem_->Update([](Scenario& s) { s.transmitFifo = 200ms; });
  const Voice voice = Tone(60);
  StartTransmit();
  bool overfilled = false;
  ASSERT_TRUE(client_->Write(Stuff(voice.data) + kDleEtx));
  EXPECT_TRUE(modem_->WaitUntil(
      [&](const Recording& r) {
        const VoiceTransmit& t = r.transmits.back();
        const auto played = static_cast<std::size_t>(t.goodFrames + t.badFrames) * 38;
        if (t.data.size() > played + 10 * 38) overfilled = true;
        return t.ended;
      },
      2s));
  EXPECT_FALSE(overfilled);
  EXPECT_EQ(modem_->Snapshot().transmits.at(0).goodFrames, 60);
}

TEST_F(VoiceTest, PlayedVoiceIsWrittenAsWav) {
  TempDir dir;
  const auto wav = dir.Path() / "played.wav";
  modem_->Update([&](Scenario& s) { s.playedWav = wav; });
  const Voice voice = Tone(4);
  for (int round = 0; round < 2; ++round) {
    StartTransmit();
    ASSERT_TRUE(client_->Write(Stuff(voice.data) + kDleEtx));
    EXPECT_EQ(client_->ReadUntil("VCON\r\n"), "\r\nVCON\r\n");
  }
  ASSERT_TRUE(modem_->WaitForTransmitEnd(1s, 2));
  std::ifstream file(wav, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), {});
  const auto audio = ParsePcmWav(bytes);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->sampleRate, 8000);
  EXPECT_EQ(audio->samples, modem_->Snapshot().AllSamples());
  EXPECT_EQ(audio->samples.size(), 2 * 4 * 160u);
}

// Splits what the modem sent during a receive into voice data and DLE codes.
struct Received {
  std::string data;
  std::string codes;
  std::string after;  // bytes after DLE ETX
};
Received Unstuff(const std::string& wire) {
  Received r;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] != kDleByte) {
      r.data += wire[i];
      continue;
    }
    const char next = wire.at(++i);
    if (next == kDleByte) {
      r.data += next;
    } else if (next == 26) {
      r.data += std::string(2, kDleByte);
    } else {
      r.codes += next;
      if (next == 3) {
        r.after = wire.substr(i + 1);
        break;
      }
    }
  }
  return r;
}

struct ReceiveCase {
  const char* name;
  bool useSub;
};

void PrintTo(const ReceiveCase& c, std::ostream* os) {
  *os << c.name;
}

class ReceiveTest : public VoiceTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceiveTest, SendsGivenVoiceThenSilenceUntilTheCallerSendsAnything) {
  const Voice voice = Tone(2);
  modem_->Update([&](Scenario& s) {
    s.receiveVoice = voice.data;
    s.receiveUseSub = GetParam().useSub;
  });
  modem_->SendCodes("5", Anchor::ReceiveStart, 12ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Exchange("AT#VRX\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
  std::string wire = client_->ReadFor(60ms);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(client_->Write("AT\r"));
  wire += client_->ReadUntil("OK\r\n").value_or("");

  const Received got = Unstuff(wire);
  EXPECT_EQ(got.codes, "5\x03");
  EXPECT_EQ(got.after, "\r\nOK\r\n");
  ASSERT_EQ(got.data.size() % 38, 0u);
  const std::size_t frames = got.data.size() / 38;
  ASSERT_GE(frames, 3u);
  // Paced: never more frames than the line could carry in the time.
  EXPECT_LE(frames, static_cast<std::size_t>(elapsed / 5ms) + 2);
  EXPECT_EQ(got.data.substr(0, 76), voice.data);
  for (std::size_t f = 2; f < frames; ++f)
    EXPECT_EQ(got.data.substr(f * 38, 38), Frame(SilenceGsm()));
  if (GetParam().useSub) {
    EXPECT_NE(wire.find("\x10\x1a"), std::string::npos);
  } else {
    EXPECT_NE(wire.find(std::string(4, kDleByte)), std::string::npos);
  }

  ASSERT_TRUE(modem_->WaitForReceiveEnd(1s));
  const VoiceReceive r = modem_->Snapshot().receives.at(0);
  EXPECT_EQ(r.framesSent, static_cast<int>(frames));
  EXPECT_EQ(r.codesSent, "5");
  EXPECT_EQ(Exchange("AT\r"), "\r\nOK\r\n");
}

INSTANTIATE_TEST_SUITE_P(Coding, ReceiveTest,
                         ::testing::Values(ReceiveCase{"DoubledDle", false},
                                           ReceiveCase{"DleSub", true}),
                         ::testing::PrintToStringParamName());

TEST_F(VoiceTest, ScriptedAnswersCanRefuseTheDataPhases) {
  modem_->Update([](Scenario& s) {
    s.transmitAnswer = kError;
    s.receiveAnswer = kError;
  });
  EXPECT_EQ(Exchange("AT#VTX\r", "ERROR\r\n"), "\r\nERROR\r\n");
  EXPECT_EQ(Exchange("AT#VRX\r", "ERROR\r\n"), "\r\nERROR\r\n");
  EXPECT_EQ(Exchange("AT\r"), "\r\nOK\r\n");  // still in command mode
  const Recording r = modem_->Snapshot();
  EXPECT_TRUE(r.transmits.empty());
  EXPECT_TRUE(r.receives.empty());
}

}  // namespace
}  // namespace zqv::sim::testing
