#include "line_audio.h"
#include "sim_fixture.h"

namespace zqv::sim::testing {
namespace {

const std::string kDleEtx("\x10\x03", 2);
const std::string kDleBang("\x10!", 2);

CallerId Alice(CallerIdForm form = CallerIdForm::Compact) {
  return {"1222", "1015", "5551234", "ALICE", form};
}

struct CallerIdCase {
  const char* name;
  Dialect dialect;
  const char* enable;  // after ATE0, answered OK
  CallerId id;
  const char* expect;                         // from the first report to the second RING
  std::optional<bool> before = std::nullopt;  // the report before the first RING
  bool badChecksum = false;
};

void PrintTo(const CallerIdCase& c, std::ostream* os) {
  *os << c.name;
}

class CallerIdTest : public SimTest, public ::testing::WithParamInterface<CallerIdCase> {
 protected:
  void SetUp() override {
    Scenario s = Fast();
    s.dialect = GetParam().dialect;
    Start(s);
  }
};

TEST_P(CallerIdTest, ReportComesWhereTheLineSendsIt) {
  Exchange("ATE0\r");
  ASSERT_TRUE(client_->Write(GetParam().enable));
  ASSERT_TRUE(client_->ReadUntil(
      std::string(GetParam().enable).find("V0") != std::string::npos ? "0\r" : "\r\nOK\r\n"));
  IncomingCall call;
  call.after = 5ms;
  call.ringInterval = 40ms;
  call.callerId = GetParam().id;
  call.callerIdBefore = GetParam().before;
  call.badChecksum = GetParam().badChecksum;
  modem_->QueueCall(call);
  const std::string expect = GetParam().expect;
  EXPECT_EQ(client_->ReadExactly(expect.size()), expect);
  // Nobody answers: the caller gives up after the last ring.
  EXPECT_TRUE(modem_->WaitUntil([](const Recording& r) { return r.callsEnded == 1; }, 1s));
  EXPECT_EQ(client_->ReadFor(20ms), "");
  EXPECT_EQ(modem_->Snapshot().incomingCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CallerIdTest,
    ::testing::Values(
        CallerIdCase{"Compact", Dialect::Hash, "AT#CID=1\r", Alice(),
                     "\r\nRING\r\n\r\nDATE=1222\r\nTIME=1015\r\nNMBR=5551234\r\nNAME=ALICE\r\n"
                     "\r\nRING\r\n"},
        CallerIdCase{"Spaced", Dialect::Hash, "AT#CID=1\r", Alice(CallerIdForm::Spaced),
                     "\r\nRING\r\n\r\nDATE = 1222\r\nTIME = 1015\r\nNMBR = 5551234\r\n"
                     "NAME = ALICE\r\n\r\nRING\r\n"},
        CallerIdCase{"Withheld",
                     Dialect::V253,
                     "AT+VCID=1\r",
                     {"1222", "1015", "P", "", CallerIdForm::Compact},
                     "\r\nRING\r\n\r\nDATE=1222\r\nTIME=1015\r\nNMBR=P\r\n\r\nRING\r\n"},
        CallerIdCase{"Numeric", Dialect::V253, "ATV0+VCID=1\r", Alice(CallerIdForm::Spaced),
                     "2\rDATE = 1222\r\nTIME = 1015\r\nNMBR = 5551234\r\nNAME = ALICE\r\n2\r"},
        CallerIdCase{"ReportingOff", Dialect::Hash, "AT#CID=0\r", Alice(),
                     "\r\nRING\r\n\r\nRING\r\n"},
        CallerIdCase{"NoLines", Dialect::V253, "AT+VCID=1\r", Alice(CallerIdForm::None),
                     "\r\nRING\r\n\r\nRING\r\n"},
        CallerIdCase{"BeforeTheFirstRing", Dialect::Hash, "AT#CID=1\r", Alice(),
                     "\r\nDATE=1222\r\nTIME=1015\r\nNMBR=5551234\r\nNAME=ALICE\r\n"
                     "\r\nRING\r\n\r\nRING\r\n",
                     true},
        // 0x80, 26 bytes of date and time, number, name, and the byte that makes the sum 0.
        CallerIdCase{"Packet", Dialect::V253, "AT+VCID=1\r", Alice(CallerIdForm::Packet),
                     "\r\nRING\r\n\r\nMESG=801A0108313232323130313502073535353132333407054"
                     "14C494345F3\r\n\r\nRING\r\n"},
        CallerIdCase{"BadChecksum",
                     Dialect::Hash,
                     "AT#CID=1\r",
                     {"", "", "P", "", CallerIdForm::Packet},
                     "\r\nRING\r\n\r\nMESG=800304015029\r\n\r\nRING\r\n",
                     std::nullopt,
                     true},
        CallerIdCase{"Dtmf",
                     Dialect::V253,
                     "AT+VCID=1\r",
                     {"", "", "5551234", "", CallerIdForm::Dtmf},
                     "\x10"
                     "A\x10"
                     "5\x10"
                     "5\x10"
                     "5\x10"
                     "1\x10"
                     "2\x10"
                     "3\x10"
                     "4\x10"
                     "#\r\nRING\r\n\r\nRING\r\n"},
        CallerIdCase{"DtmfWithheldAfterTheRing",
                     Dialect::Hash,
                     "AT#CID=1\r",
                     {"", "", "P", "", CallerIdForm::Dtmf},
                     "\r\nRING\r\n\x10"
                     "D\x10"
                     "1\x10"
                     "#\r\nRING\r\n",
                     false}),
    [](const auto& p) { return std::string(p.param.name); });

// A second caller during an answered call is reported without a RING, once the modem is in
// command mode again: never inside the voice of a receive.
TEST_F(SimTest, CallWaitingReportComesInCommandModeOnly) {
  Scenario s = Fast();
  s.dialect = Dialect::V253;
  s.codecs = {Codec::Ulaw};
  s.callerIdOn = true;
  IncomingCall call;
  call.after = 5ms;
  call.ringInterval = 30ms;
  call.callerId = Alice();
  call.endCode = 0;
  call.waiting = CallerId{"", "", "5550000", "BOB"};
  call.waitingAfter = 40ms;
  s.calls = {call};
  Start(s);
  Exchange("ATE0+FCLASS=8\r");
  ASSERT_TRUE(client_->ReadUntil("NAME=ALICE\r\n\r\nRING\r\n", 1s));
  EXPECT_EQ(Exchange("ATA\r"), "\r\nOK\r\n");
  std::string wire = Exchange("AT+VRX\r", "CONNECT\r\n");
  wire += client_->ReadFor(150ms);
  ASSERT_TRUE(client_->Write(kDleBang));
  wire += client_->ReadUntil(kDleEtx + "\r\nOK\r\n", 1s).value_or("");
  if (wire.find("NAME=BOB\r\n") == std::string::npos)
    wire += client_->ReadUntil("NAME=BOB\r\n", 1s).value_or("");
  const auto report = wire.find("\r\nNMBR=5550000\r\nNAME=BOB\r\n");
  ASSERT_NE(report, std::string::npos) << ::testing::PrintToString(wire);
  const auto connect = wire.find("CONNECT");
  const auto etx = wire.find(kDleEtx);
  EXPECT_TRUE(report < connect || report > etx) << ::testing::PrintToString(wire);
  EXPECT_EQ(wire.find("RING"), std::string::npos);
}

struct ForgetCase {
  const char* name;
  bool forget;
  const char* secondCall;  // what the second call brings up to its second RING
};

class CallerIdAfterHangUp : public SimTest, public ::testing::WithParamInterface<ForgetCase> {};

TEST_P(CallerIdAfterHangUp, AForgetfulModemReportsNoMoreAfterAth) {
  Scenario s = Fast();
  s.dialect = Dialect::V253;
  s.callerIdForget = GetParam().forget;
  IncomingCall call;
  call.after = 5ms;
  call.ringInterval = 30ms;
  call.callerId = Alice();
  s.calls = {call, call};
  Start(s);
  Exchange("ATE0+FCLASS=8+VCID=1\r");
  ASSERT_TRUE(client_->ReadUntil("NAME=ALICE\r\n\r\nRING\r\n", 1s));
  EXPECT_EQ(Exchange("ATA\r"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("ATH\r"), "\r\nOK\r\n");
  const std::string expect = GetParam().secondCall;
  EXPECT_EQ(client_->ReadExactly(expect.size()), expect);
}

INSTANTIATE_TEST_SUITE_P(
    Modems, CallerIdAfterHangUp,
    ::testing::Values(
        ForgetCase{"Keeps", false,
                   "\r\nRING\r\n\r\nDATE=1222\r\nTIME=1015\r\nNMBR=5551234\r\nNAME=ALICE\r\n"
                   "\r\nRING\r\n"},
        ForgetCase{"Forgets", true, "\r\nRING\r\n\r\nRING\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// Wedged after two commands, the modem ignores everything until the port is opened anew; a
// port merely held open stays dead.
TEST_F(SimTest, AWedgedModemAnswersAgainOnlyOnceThePortIsReopened) {
  Scenario s = Fast();
  s.wedgeAfter = 2;
  Start(s);
  EXPECT_EQ(Exchange("AT\r"), "AT\r\r\nOK\r\n");
  EXPECT_EQ(Exchange("ATE0\r"), "ATE0\r\r\nOK\r\n");
  ASSERT_TRUE(client_->Write("AT\r"));
  EXPECT_EQ(client_->ReadFor(60ms), "");
  modem_->Ring(1, 1ms);
  ASSERT_TRUE(client_->Write("AT\r"));
  EXPECT_EQ(client_->ReadFor(60ms), "") << "not even a RING";
  ASSERT_TRUE(client_->Open(modem_->DevicePath()));
  EXPECT_EQ(Exchange("AT\r"), "\r\nOK\r\n");
  // Once only: it goes on answering.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Exchange("AT\r"), "\r\nOK\r\n");
}

// Three calls for an answering machine: a caller who speaks and hangs up, a withheld one who
// stays silent, and one who hangs up during the greeting.
TEST_F(SimTest, CallsComeOneAfterAnotherAndEachCallerDoesItsPart) {
  Scenario s = Fast();
  s.dialect = Dialect::V253;
  s.codecs = {Codec::Ulaw};
  s.callerIdOn = true;
  const auto speech = ToneSamples(6 * 160, 500);
  IncomingCall speaks;
  speaks.callerId = Alice();
  speaks.voice = speech;
  speaks.endAfter = 10ms;
  IncomingCall silent;
  silent.callerId = {"", "", "P", "", CallerIdForm::Compact};
  silent.voice = std::vector<std::int16_t>();
  silent.endCode = 's';
  IncomingCall hangsUp;
  hangsUp.callerId = {"", "", "5550000", "BOB", CallerIdForm::Spaced};
  hangsUp.hangUpInGreeting = 15ms;
  s.calls = {speaks, silent, hangsUp};
  for (auto& call : s.calls) call.ringInterval = 30ms;
  Start(s);
  Exchange("ATE0+FCLASS=8\r");

  const auto answer = [&](const char* nmbr) {
    std::string rings = client_->ReadUntil("\r\nRING\r\n", 1s).value_or("");
    rings += client_->ReadUntil("\r\nRING\r\n", 1s).value_or("");
    EXPECT_NE(rings.find(nmbr), std::string::npos) << rings;
    EXPECT_EQ(Exchange("ATA\r"), "\r\nOK\r\n");
  };
  // Voice and codes of a receive, up to the code that ends what the caller does.
  const auto receiveUntil = [&](char code) {
    EXPECT_EQ(Exchange("AT+VRX\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
    const auto wire = client_->ReadUntil(std::string{'\x10', code}, 1s);
    EXPECT_TRUE(wire.has_value());
    EXPECT_TRUE(client_->Write(kDleBang));
    EXPECT_TRUE(client_->ReadUntil(kDleEtx + "\r\nOK\r\n"));
    return Unstuff(wire.value_or(""));
  };
  const auto greet = [&](int periods) {
    EXPECT_EQ(Exchange("AT+VTX\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
    EXPECT_TRUE(
        client_->Write(Stuff(EncodeFor(Codec::Ulaw, ToneSamples(periods * 160))) + kDleEtx));
    return client_->ReadUntil("\r\nOK\r\n").value_or("");
  };

  answer("NMBR=5551234\r\nNAME=ALICE\r\n");
  EXPECT_EQ(greet(3), "\r\nOK\r\n");
  const std::string said = receiveUntil('b');
  EXPECT_GE(said.size(), speech.size());
  EXPECT_GT(SnrDb(speech, DecodeFrom(Codec::Ulaw, said)), 30);
  EXPECT_EQ(Exchange("ATH\r"), "\r\nOK\r\n");

  answer("NMBR=P\r\n");
  const std::string quiet = receiveUntil('s');
  EXPECT_EQ(quiet, std::string(quiet.size(), '\xff')) << "silence in mu-law";
  EXPECT_EQ(Exchange("ATH\r"), "\r\nOK\r\n");

  answer("NMBR = 5550000\r\nNAME = BOB\r\n");
  EXPECT_EQ(greet(12),
            "\x10"
            "b\r\nOK\r\n");
  const std::string after = receiveUntil('s');
  EXPECT_EQ(after, std::string(after.size(), '\xff'));
  EXPECT_EQ(Exchange("ATH\r"), "\r\nOK\r\n");

  const Recording r = modem_->Snapshot();
  EXPECT_EQ(r.incomingCalls, 3);
  EXPECT_EQ(r.callsEnded, 3);
  EXPECT_EQ(r.answeredCalls, 3);
  EXPECT_EQ(client_->ReadFor(40ms), "") << "no fourth call";
}

}  // namespace
}  // namespace zqv::sim::testing
