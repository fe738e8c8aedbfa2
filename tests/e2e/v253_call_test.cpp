// Whole calls with a modem of the ITU voice set, in each codec it can list: what the caller
// hears is the greeting, keys come apart from the line's events, and Auto finds the set.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "tests/support/signal_to_noise.h"
#include "zqv/voicefile/voice_codec.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::CallFixture;

// The greeting as the caller would hear it over a GSM line: its voice data decoded.
std::vector<std::int16_t> GreetingSamples(const std::string& file) {
  TMemoryStream stream;
  stream.LoadFromFile(file);
  PrepareVoiceFile(stream);
  std::vector<std::int16_t> samples;
  VoiceDecoder(VoiceCodecKind::Gsm).Decode({stream.Data(), stream.Size()}, samples);
  return samples;
}

sim::Scenario V253(std::vector<sim::Codec> codecs) {
  sim::Scenario s;
  s.dialect = sim::Dialect::V253;
  s.codecs = std::move(codecs);
  s.framePeriod = std::chrono::microseconds(2000);  // ten times the line's pace
  return s;
}

struct CodecCase {
  sim::Codec codec;
  const char* name;  // what TZQV::VoiceCodec() gives
  double minSnrDb;   // the codec's own loss on speech, with a margin (200: sample for sample)
};

void PrintTo(const CodecCase& c, std::ostream* os) {
  *os << sim::InfoOf(c.codec).key;
}

class V253Call : public CallFixture, public testing::WithParamInterface<CodecCase> {
 protected:
  V253Call() : CallFixture(V253({GetParam().codec})) {
    zqv.SetDialect(TDialect::V253);
    zqv.SetInitString(std::string(kHashInitString));  // the default: replaced for this set
    zqv.SetEndOfInput("");
    // The simulator's two's complement method is named "8-BIT LINEAR" or "SIGNED PCM"; the
    // former alone would be taken as unsigned.
    if (GetParam().codec == sim::Codec::Linear8s) {
      zqv.SetCodecOverride(VoiceCodecKind::Linear8Signed);
    }
  }
};

TEST_P(V253Call, TheWholeCallInTheCodecTheModemOffers) {
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  EXPECT_EQ(zqv.ActiveDialect(), TDialect::V253);
  EXPECT_EQ(zqv.VoiceCodec(), GetParam().name);
  const std::string select =
      "AT+VSM=" + std::to_string(sim::InfoOf(GetParam().codec).number) + ",8000";
  EXPECT_TRUE(sim->WaitForCommand(select, 1s));
  EXPECT_TRUE(sim->WaitForCommand(std::string(kV253InitString), 1s));
  ASSERT_TRUE(Run([&] { zqv.Dial("5551234"); }));

  const std::string greeting = Sample("greeting.wav");
  ASSERT_TRUE(Run([&] { zqv.PlayFiles(greeting, 60000); }));
  ASSERT_TRUE(sim->WaitForTransmitEnd(5s));
  const sim::VoiceTransmit played = sim->Snapshot().transmits.at(0);
  EXPECT_TRUE(played.ended);
  const std::vector<std::int16_t> sent = GreetingSamples(greeting);
  ASSERT_FALSE(sent.empty());
  EXPECT_LE(std::abs(double(played.samples.size()) - double(sent.size())), 160.0)
      << "the same length within a frame";
  // Over the samples both have.
  const std::size_t both = std::min(sent.size(), played.samples.size());
  const double snr = testing_support::SnrDb(std::span(sent).first(both), played.samples);
  EXPECT_GE(snr, GetParam().minSnrDb) << GetParam().name;

  sim->SendCodes("sq12#", sim::Anchor::Now, 20ms);
  ASSERT_TRUE(Run([&] { zqv.WaitDTMF(3, 10000); }));
  EXPECT_EQ(zqv.GetDTMF(), "12#");
  ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  EXPECT_TRUE(sim->WaitForCommand("AT+FCLASS=8", 1s, 2)) << "voice class again after ATH";
  Close();
  EXPECT_FALSE(zqv.IsPortOpen());
}

INSTANTIATE_TEST_SUITE_P(Codecs, V253Call,
                         testing::Values(CodecCase{sim::Codec::Gsm, "GSM 06.10", 200},
                                         CodecCase{sim::Codec::Ima, "IMA ADPCM", 15},
                                         CodecCase{sim::Codec::Ulaw, "G.711 mu-law", 30},
                                         CodecCase{sim::Codec::Alaw, "G.711 A-law", 30},
                                         CodecCase{sim::Codec::Linear16, "16-bit linear", 200},
                                         CodecCase{sim::Codec::Linear8s, "8-bit linear signed", 25},
                                         CodecCase{sim::Codec::Linear8u, "8-bit linear unsigned",
                                                   15}),
                         testing::PrintToStringParamName());

class AutoDialect : public CallFixture {
 protected:
  explicit AutoDialect(sim::Scenario s) : CallFixture(std::move(s)) {
    zqv.SetDialect(TDialect::Auto);
    zqv.SetInitString(std::string(kHashInitString));
    zqv.SetEndOfInput("");
  }
  void WholeCall(const std::string& codes) {
    ASSERT_TRUE(Open()) << zqv.ErrorText();
    ASSERT_TRUE(Run([&] { zqv.Dial("5551234"); }));
    ASSERT_TRUE(Run([&] { zqv.PlayFiles(Sample("greeting.wav"), 60000); }));
    sim->SendCodes(codes, sim::Anchor::Now, 20ms);
    ASSERT_TRUE(Run([&] { zqv.WaitDTMF(3, 10000); }));
    EXPECT_EQ(zqv.GetDTMF(), "12#");
    ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
    Close();
    EXPECT_FALSE(zqv.IsPortOpen());
  }
};

struct AutoOnHash : AutoDialect {
  AutoOnHash()
      : AutoDialect([] {
          sim::Scenario s;
          s.framePeriod = std::chrono::microseconds(2000);
          return s;
        }()) {}
};

TEST_F(AutoOnHash, SettlesOnTheHashSetWithTheProbeTheOnlyExtraCommand) {
  WholeCall("12#");
  EXPECT_EQ(zqv.ActiveDialect(), TDialect::Hash);
  EXPECT_EQ(zqv.VoiceCodec(), "GSM 06.10");
  const std::vector<std::string> lines = sim->CommandLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "AT#CLS=?\r");
  EXPECT_EQ(lines[1], std::string(kHashInitString) + "\r");
  EXPECT_EQ(lines[2], "ATD5551234\r");
}

struct AutoOnV253 : AutoDialect {
  AutoOnV253() : AutoDialect(V253({sim::Codec::Ulaw, sim::Codec::Ima})) {
    sim->Update([](sim::Scenario& s) { s.dtmfMarkers = true; });
  }
};

TEST_F(AutoOnV253, SettlesOnTheItuSetAndTheBestCodec) {
  WholeCall("12#");  // each key framed by the markers
  EXPECT_EQ(zqv.ActiveDialect(), TDialect::V253);
  EXPECT_EQ(zqv.VoiceCodec(), "IMA ADPCM");
}

}  // namespace
}  // namespace zqv
