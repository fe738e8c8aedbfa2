#include "line_audio.h"
#include "modemsim/scenarios/program_options.h"
#include "modemsim/voice/waveform_coder.h"
#include "sim_fixture.h"
#include "tests/support/sim_printers.h"

namespace zqv::sim::testing {
namespace {

struct Step {
  const char* send;
  const char* expect;  // everything that comes back
};

const std::string kDleEtx("\x10\x03", 2);
const std::string kDleBang("\x10!", 2);

Scenario V253(std::vector<Codec> codecs = Scenario{}.codecs) {
  Scenario s = SimTest::Fast();
  s.dialect = Dialect::V253;
  s.codecs = std::move(codecs);
  s.dial.delay = 5ms;
  return s;
}

void RunSteps(TestClient& client, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.send);
    const std::string expect = step.expect;
    ASSERT_TRUE(client.Write(step.send));
    EXPECT_EQ(client.ReadExactly(expect.size()), expect);
  }
  EXPECT_EQ(client.ReadFor(30ms), "") << "one answer per line, nothing more";
}

class V253Test : public SimTest {
 protected:
  void SetUp() override { Start(V253()); }
  void Voice(const char* codecSelect) {
    Exchange("ATE0\r");
    EXPECT_EQ(Exchange("AT+FCLASS=8\r"), "\r\nOK\r\n");
    EXPECT_EQ(Exchange(codecSelect), "\r\nOK\r\n");
  }
};

// One session: strictness, the voice set, then numeric and quiet results.
TEST_F(V253Test, SpeaksOnlyTheVoiceSetAndRefusesTheRest) {
  RunSteps(*client_, {
                         {"ATE0\r", "ATE0\r\r\nOK\r\n"},
                         {"AT#CLS=8\r", "\r\nERROR\r\n"},
                         {"AT#CLS=?\r", "\r\nERROR\r\n"},
                         {"AT#VTX\r", "\r\nERROR\r\n"},
                         {"ATM0&H1&R2&I0\r", "\r\nERROR\r\n"},  // the seed's init
                         {"ATJ\r", "\r\nERROR\r\n"},
                         {"AT+VXYZ=1\r", "\r\nERROR\r\n"},
                         {"AT+XYZ\r", "\r\nERROR\r\n"},
                         {"ATE2\r", "\r\nERROR\r\n"},
                         {"AT+FCLASS=?\r", "\r\n0,2,2.0,8\r\n\r\nOK\r\n"},
                         {"AT+FCLASS=1\r", "\r\nERROR\r\n"},
                         {"AT+VSM=?\r", "\r\nERROR\r\n"},  // not in voice class
                         {"AT+VCID=1\r", "\r\nOK\r\n"},    // any class
                         {"AT+VCID?\r", "\r\n1\r\n\r\nOK\r\n"},
                         {"AT+VCID=2\r", "\r\nERROR\r\n"},
                         {"ATM0L1&K3X4+FCLASS=8;+VLS=1\r", "\r\nOK\r\n"},
                         {"AT+VSM=?\r",
                          "\r\n1,\"UNSIGNED PCM\",8,0,(8000),(0),(0)\r\n"
                          "128,\"8-BIT LINEAR\",8,0,(8000),(0),(0)\r\n"
                          "130,\"ULAW\",8,0,(8000),(0),(0)\r\n"
                          "131,\"ALAW\",8,0,(8000),(0),(0)\r\n"
                          "132,\"IMA ADPCM\",4,0,(8000),(0),(0)\r\n"
                          "133,\"LINEAR\",16,0,(8000),(0),(0)\r\n\r\nOK\r\n"},
                         {"AT+VSM?\r", "\r\n1,8000,0,0\r\n\r\nOK\r\n"},
                         {"AT+VSM=132,8000\r", "\r\nOK\r\n"},
                         {"AT+VSM?\r", "\r\n132,8000,0,0\r\n\r\nOK\r\n"},
                         {"AT+VSM=130,7200\r", "\r\nERROR\r\n"},
                         {"AT+VSM=134,8000\r", "\r\nERROR\r\n"},  // GSM, not listed
                         {"AT+VSM=128,8000,0,0\r", "\r\nOK\r\n"},
                         {"AT+VTS=1,2,3\r", "\r\nOK\r\n"},
                         {"ATD5551234\r", "\r\nOK\r\n"},
                         {"ATH\r", "\r\nOK\r\n"},
                         {"ATV0\r", "0\r"},
                         {"AT#CID=1\r", "4\r"},
                         {"AT+FCLASS?\r", "8\r\n0\r"},
                         {"ATD5551234\r", "0\r"},
                         {"ATQ1\r", ""},
                         {"AT+FCLASS?\r", "8\r\n"},
                         {"ATJ\r", ""},
                         {"ATQ0V1E1\r", "\r\nOK\r\n"},
                         {"AT\r", "AT\r\r\nOK\r\n"},
                         {"ATZ\r", "ATZ\r\r\nOK\r\n"},
                         {"AT+FCLASS?\r", "AT+FCLASS?\r\r\n0\r\n\r\nOK\r\n"},
                     });
}

// What modem-detecting programs ask first: a product number, names, and flow control.
TEST_F(V253Test, SaysWhatItIsAndTakesFlowControl) {
  RunSteps(*client_,
           {
               {"ATE0\r", "ATE0\r\r\nOK\r\n"},
               {"ATI\r", "\r\n2530\r\n\r\nOK\r\n"},
               {"ATI0\r", "\r\n2530\r\n\r\nOK\r\n"},
               {"ATI3\r", "\r\nmodemsim V.253 voice/fax modem\r\n\r\nOK\r\n"},
               {"ATI9\r", "\r\nERROR\r\n"},
               {"AT+GMI\r", "\r\nZQV\r\n\r\nOK\r\n"},
               {"AT+GMM\r", "\r\nmodemsim V.253 voice/fax modem\r\n\r\nOK\r\n"},
               {"AT+GMR\r", "\r\n1.0\r\n\r\nOK\r\n"},
               {"AT+GMI?\r", "\r\nERROR\r\n"},
               {"AT+FCLASS=2;+FMFR?\r", "\r\nZQV\r\n\r\nOK\r\n"},
               {"AT+FMDL?;+FREV?\r", "\r\nmodemsim V.253 voice/fax modem\r\n\r\n1.0\r\n\r\nOK\r\n"},
               {"AT+FCLASS=2.0;+FMI?;+FMM?\r",
                "\r\nZQV\r\n\r\nmodemsim V.253 voice/fax modem\r\n\r\nOK\r\n"},
               {"AT+FMI=1\r", "\r\nERROR\r\n"},
               {"AT+IFC?\r", "\r\n+IFC: 2,2\r\n\r\nOK\r\n"},
               {"AT+IFC=?\r", "\r\n+IFC: (0-2),(0-2)\r\n\r\nOK\r\n"},
               {"AT+IFC=1,0\r", "\r\nOK\r\n"},
               {"AT+IFC=2\r", "\r\nOK\r\n"},
               {"AT+IFC?\r", "\r\n+IFC: 2,0\r\n\r\nOK\r\n"},
               {"AT+IFC=3,2\r", "\r\nERROR\r\n"},
               {"AT+IFC=2,\r", "\r\nERROR\r\n"},
               {"ATZ\r", "\r\nOK\r\n"},
               {"AT+IFC?\r", "AT+IFC?\r\r\n+IFC: 2,2\r\n\r\nOK\r\n"},
           });
}

TEST_F(V253Test, NumericResultsOfDialOutcomes) {
  Exchange("ATE0V0\r", "\r0\r");
  Exchange("AT+FCLASS=8\r", "0\r");
  for (const auto& [answer, number] :
       std::vector<std::pair<const char*, const char*>>{{kBusy, "7\r"},
                                                        {kNoCarrier, "3\r"},
                                                        {"\r\nNO DIALTONE\r\n", "6\r"},
                                                        {"\r\nNO ANSWER\r\n", "8\r"},
                                                        {kConnect, "1\r"},
                                                        {kError, "4\r"}}) {
    SCOPED_TRACE(answer);
    modem_->QueueDial({1ms, std::string(answer)});
    EXPECT_EQ(Exchange("ATD5\r", "\r"), number);
  }
  modem_->Ring(1, 1ms);
  EXPECT_EQ(client_->ReadExactly(2), "2\r");
}

struct ListingCase {
  const char* codecs;
  const char* listing;
};

TEST(V253Listing, TheCodecsFlagPicksWhatIsListed) {
  const ListingCase cases[] = {
      {"ulaw,gsm", "130,\"ULAW\",8,0,(8000),(0),(0)\r\n134,\"GSM 06.10\",2,0,(8000),(0),(0)\r\n"},
      {"linear16,linear8u",
       "1,\"UNSIGNED PCM\",8,0,(8000),(0),(0)\r\n133,\"LINEAR\",16,0,(8000),(0),(0)\r\n"},
      {"ima", "132,\"IMA ADPCM\",4,0,(8000),(0),(0)\r\n"},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.codecs);
    ProgramOptions o = ParseProgramOptions(
        {"--com", "1", "--ports", "/nonexistent", "--dialect", "v253", "--codecs", c.codecs},
        [](const char*) { return nullptr; });
    o.scenario.framePeriod = 5ms;
    SimModem modem(o.scenario);
    TestClient client(modem.DevicePath());
    ASSERT_TRUE(client.Write("ATE0+FCLASS=8\r"));
    ASSERT_TRUE(client.ReadUntil("OK\r\n"));
    ASSERT_TRUE(client.Write("AT+VSM=?\r"));
    EXPECT_EQ(client.ReadUntil("OK\r\n"), "\r\n" + std::string(c.listing) + "\r\nOK\r\n");
  }
  EXPECT_THROW(ParseProgramOptions({"--com", "1", "--codecs", "ulaw,opus"},
                                   [](const char*) { return nullptr; }),
               std::invalid_argument);
  EXPECT_THROW(
      ParseProgramOptions({"--com", "1", "--dialect", "v34"}, [](const char*) { return nullptr; }),
      std::invalid_argument);
}

// Byte forms checked against known values, not against the coder's own encoder.
TEST(WaveformCoder, DecodesEachByteFormAsDocumented) {
  struct Case {
    Codec codec;
    std::string bytes;
    std::vector<std::int16_t> samples;
    ImaOrder order = ImaOrder::LowFirst;
  };
  const Case cases[] = {
      {Codec::Linear8u, "\x80\xc0\x40", {0, 16384, -16384}},
      {Codec::Linear8s, std::string("\x00\x40\xc0", 3), {0, 16384, -16384}},
      {Codec::Linear16, "\x34\x12\xff\xff", {0x1234, -1}},
      {Codec::Ulaw, "\xff\x80", {0, 32124}},
      {Codec::Alaw, "\xd5\xaa", {8, 32256}},
      // From rest (step 7): code 7 then 0; by default the earlier sample in the low nibble.
      {Codec::Ima, "\x07", {11, 13}},
      {Codec::Ima, "\x70", {11, 13}, ImaOrder::HighFirst},
      {Codec::Ima, "\x70", {0, 11}},  // code 0 then 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(InfoOf(c.codec).key);
    WaveformCoder coder(c.codec, c.order);
    EXPECT_EQ(coder.Decode(std::string_view(c.bytes.data(), c.bytes.size())), c.samples);
  }
}

class V253CodecTest : public SimTest, public ::testing::WithParamInterface<Codec> {
 protected:
  void SetUp() override {
    Scenario s = V253({GetParam()});
    s.receiveSamples = ToneSamples(8 * 160, 300);
    Start(s);
    Exchange("ATE0\r");
    EXPECT_EQ(Exchange("AT+FCLASS=8\r"), "\r\nOK\r\n");
    const std::string select = "AT+VSM=" + std::to_string(InfoOf(GetParam()).number) + ",8000\r";
    EXPECT_EQ(Exchange(select), "\r\nOK\r\n");
  }
  double MinSnr() const { return GetParam() == Codec::Gsm || GetParam() == Codec::Ima ? 8 : 30; }
};

TEST_P(V253CodecTest, PlayIsPacedByTheCodecDecodedAndEndsWithOk) {
  constexpr int kPeriods = 12;
  const auto tone = ToneSamples(kPeriods * 160);
  const std::string data = EncodeFor(GetParam(), tone);
  ASSERT_EQ(data.size(), kPeriods * InfoOf(GetParam()).periodBytes);
  EXPECT_EQ(Exchange("AT+VTX\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(client_->Write(Stuff(data) + kDleEtx));
  EXPECT_EQ(client_->ReadUntil("OK\r\n"), "\r\nOK\r\n");
  EXPECT_GE(std::chrono::steady_clock::now() - start, (kPeriods - 1) * 5ms);
  const VoiceTransmit t = modem_->Snapshot().transmits.at(0);
  EXPECT_EQ(t.data, data);
  EXPECT_EQ(t.goodFrames, kPeriods);
  EXPECT_EQ(t.badFrames, 0);
  ASSERT_EQ(t.samples.size(), tone.size());
  EXPECT_GT(SnrDb(tone, t.samples), MinSnr());
}

TEST_P(V253CodecTest, RecordSendsTheVoiceInTheCodecUntilDleBang) {
  EXPECT_EQ(Exchange("AT+VRX\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
  const std::size_t voiceBytes = 8 * InfoOf(GetParam()).periodBytes;
  std::string wire;
  while (Unstuff(wire).size() < voiceBytes + InfoOf(GetParam()).periodBytes) {
    auto got = client_->ReadSome(1s);
    ASSERT_TRUE(got && !got->empty());
    wire += *got;
  }
  // Anything but DLE ! leaves the receive running.
  ASSERT_TRUE(client_->Write("AT\r"));
  ASSERT_TRUE(client_->Write(kDleBang));
  const auto rest = client_->ReadUntil(kDleEtx + "\r\nOK\r\n");
  ASSERT_TRUE(rest);
  wire += rest->substr(0, rest->size() - 8);
  std::string codes;
  const std::string voice = Unstuff(wire, &codes);
  EXPECT_EQ(codes, "");
  EXPECT_EQ(voice.size() % InfoOf(GetParam()).periodBytes, 0u);
  const auto decoded = DecodeFrom(GetParam(), voice);
  EXPECT_GT(SnrDb(ToneSamples(8 * 160, 300), decoded), MinSnr());
  EXPECT_TRUE(modem_->Snapshot().receives.at(0).ended);
  EXPECT_EQ(Exchange("AT\r"), "\r\nOK\r\n");
}

INSTANTIATE_TEST_SUITE_P(Codecs, V253CodecTest,
                         ::testing::Values(Codec::Gsm, Codec::Ima, Codec::Ulaw, Codec::Alaw,
                                           Codec::Linear16, Codec::Linear8s, Codec::Linear8u),
                         ::testing::PrintToStringParamName());

TEST_F(V253Test, DleCanDropsTheRestOfAPlayAndEndsIt) {
  Voice("AT+VSM=130,8000\r");
  modem_->Update([](Scenario& s) { s.framePeriod = 20ms; });
  const std::string data = EncodeFor(Codec::Ulaw, ToneSamples(40 * 160));
  EXPECT_EQ(Exchange("AT+VTX\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
  ASSERT_TRUE(client_->Write(data.substr(0, 600)));
  ASSERT_TRUE(modem_->WaitUntil(
      [](const Recording& r) { return !r.transmits.empty() && r.transmits[0].goodFrames > 0; },
      1s));
  ASSERT_TRUE(client_->Write(std::string("\x10\x18", 2)));
  EXPECT_EQ(client_->ReadUntil("OK\r\n", 200ms), "\r\nOK\r\n");
  EXPECT_LT(modem_->Snapshot().transmits.at(0).goodFrames, 4);
}

struct CodesCase {
  bool markers;
  const char* expect;
};

TEST(V253Codes, EventsPassAndDigitsAreFramedWhenAsked) {
  const CodesCase cases[] = {
      {true,
       "\x10s\x10q\x10/\x10"
       "1\x10~\x10/\x10"
       "2\x10~\x10/\x10#\x10~"},
      {false,
       "\x10s\x10q\x10"
       "1\x10"
       "2\x10#"},
  };
  for (const CodesCase& c : cases) {
    SCOPED_TRACE(c.markers);
    Scenario s = V253();
    s.dtmfMarkers = c.markers;
    s.dialDigits = "sq12#";
    s.dialDigitsDelay = 1ms;
    SimModem modem(s);
    TestClient client(modem.DevicePath());
    ASSERT_TRUE(client.Write("ATE0+FCLASS=8\r"));
    ASSERT_TRUE(client.ReadUntil("OK\r\n"));
    ASSERT_TRUE(client.Write("ATD5\r"));
    EXPECT_EQ(client.ReadUntil("OK\r\n"), "\r\nOK\r\n");
    const std::string expect = c.expect;
    EXPECT_EQ(client.ReadExactly(expect.size()), expect);
  }
}

}  // namespace
}  // namespace zqv::sim::testing
