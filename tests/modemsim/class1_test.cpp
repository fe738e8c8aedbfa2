#include <string>
#include <vector>

#include "sim_fixture.h"
#include "tests/support/temp_dir.h"

namespace zqv::sim::testing {
namespace {

using testing_support::TempDir;

constexpr auto kLine = 10s;  // a call's set-up is seconds of line time, run 10 times faster

Scenario Class1Modem(std::vector<std::string> classes) {
  Scenario s = SimTest::Fast();
  s.class1.classes = std::move(classes);
  s.class1.lineSpeed = 10;
  s.faxDial.delay = 10ms;
  return s;
}

// An HDLC frame as the modem delivers it: DLE-coded, its FCS, then DLE ETX.
std::string DecodeFrame(const std::string& coded) {
  std::string frame;
  for (std::size_t i = 0; i < coded.size(); ++i) {
    if (coded[i] != kDleByte) {
      frame += coded[i];
    } else if (i + 1 < coded.size() && coded[i + 1] == kDleByte) {
      frame += coded[++i];
    } else {
      break;  // DLE ETX
    }
  }
  return frame.size() >= 2 ? frame.substr(0, frame.size() - 2) : frame;  // FCS off
}

class Class1Test : public SimTest {
 protected:
  void SetUp() override {}
  void StartClass1(Scenario s) {
    Start(std::move(s));
    Exchange("ATE0\r");
  }
  // After CONNECT: one frame, and the result that follows it.
  std::string ReadFrame(std::string* result) {
    const std::string coded = client_->ReadUntil("\x10\x03", kLine).value_or("");
    *result = client_->ReadUntil("\r\n", kLine).value_or("");
    if (result->empty() || *result == "\r\n")
      *result += client_->ReadUntil("\r\n", kLine).value_or("");
    return DecodeFrame(coded);
  }
};

TEST_F(Class1Test, ListingNamesTheClassesTheModemServes) {
  struct Case {
    std::vector<std::string> classes;
    const char* command;
    const char* answer;
  };
  const Case cases[] = {
      {{}, "AT+FCLASS=1\r", "\r\nERROR\r\n"},  // the usual modem has no class 1
      {{}, "AT+FCLASS=?\r", "\r\n0,2,2.0,8\r\n\r\nOK\r\n"},
      {{"0", "1", "1.0", "8"}, "AT+FCLASS=?\r", "\r\n0,1,1.0,8\r\n\r\nOK\r\n"},
      {{"0", "1", "1.0", "8"}, "AT#CLS=?\r", "\r\n0,1,1.0,8\r\n\r\nOK\r\n"},
      {{"0", "1", "1.0", "8"}, "AT+FCLASS=2.0\r", "\r\nERROR\r\n"},
      {{"0", "1", "1.0", "8"}, "AT+FCLASS=1.0\r", "\r\nOK\r\n"},
      {{"0", "1", "1.0"}, "AT+FCLASS=?\r", "\r\n0,1,1.0\r\n\r\nOK\r\n"},
      {{"0", "1", "1.0"}, "AT+FCLASS=8\r", "\r\nERROR\r\n"},
      {{"0", "1", "1.0"}, "AT#CLS=8\r", "\r\nERROR\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    StartClass1(Class1Modem(c.classes));
    EXPECT_EQ(Exchange(c.command, c.answer), c.answer);
  }
}

TEST_F(Class1Test, T31CommandsReachTheT31ModemInClass1Only) {
  StartClass1(Class1Modem({"0", "1", "1.0", "2.0", "8"}));
  const std::string rates = "\r\n24,48,72,73,74,96,97,98,121,122,145,146\r\n\r\nOK\r\n";
  EXPECT_EQ(Exchange("AT+FCLASS=1\r"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+FTM=?\r"), rates);
  EXPECT_EQ(Exchange("AT+FRM=?\r"), rates);
  EXPECT_EQ(Exchange("AT+FCLASS?\r"), "\r\n1\r\n\r\nOK\r\n");
  // Back in class 2.0, +F commands are the class 2.0 parameters again.
  EXPECT_EQ(Exchange("AT+FCLASS=2.0\r"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+FTM=?\r"), "\r\n(0,1)\r\n\r\nOK\r\n");
}

TEST_F(Class1Test, DialReachesAFaxMachineThatSendsItsIdAndCapabilities) {
  struct Case {
    const char* fclass;
    bool ecm;
  };
  for (const Case c : {Case{"1", true}, Case{"1.0", false}}) {
    SCOPED_TRACE(c.fclass);
    TempDir dir;
    Scenario s = Class1Modem({"0", "1", "1.0", "8"});
    s.class1.receiveFile = dir.Path() / "in.tif";
    s.class1.ecm = c.ecm;
    s.class1.farId = "+49 30 1234";
    StartClass1(s);
    EXPECT_EQ(Exchange(std::string("AT+FCLASS=") + c.fclass + "\r"), "\r\nOK\r\n");
    ASSERT_EQ(Exchange("ATD5551234\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
    std::string result;
    // CSI: the far end's id, its last character first, padded to 20.
    const std::string csi = ReadFrame(&result);
    ASSERT_GE(csi.size(), 23u);
    EXPECT_EQ(csi.substr(0, 3), "\xff\x03\x40");
    EXPECT_EQ(csi.substr(3), std::string("4321 03 94+").append(9, ' '));
    EXPECT_EQ(result, "\r\nOK\r\n");
    // DIS, the final frame: the error correction bit (27) as the far end was set up.
    ASSERT_EQ(Exchange("AT+FRH=3\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
    const std::string dis = ReadFrame(&result);
    ASSERT_GE(dis.size(), 7u);
    EXPECT_EQ(dis.substr(0, 3), "\xff\x13\x80");
    EXPECT_EQ((dis[6] & 0x04) != 0, c.ecm);
    EXPECT_EQ(result, "\r\nOK\r\n");
    EXPECT_EQ(Exchange("ATH\r"), "\r\nOK\r\n");
    ASSERT_TRUE(modem_->WaitUntil(
        [](const Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
        kLine));
    const Class1Call call = modem_->Snapshot().class1Calls[0];
    EXPECT_FALSE(call.farEndCalled);
    EXPECT_EQ(call.frames, (std::vector<std::string>{">CSI", ">DIS"}));
    EXPECT_NE(call.completion, 0);  // cut off before any page
  }
}

// A call answered in class 1 straight away, or first as a voice call that then hears the
// calling tone: either way ATA in class 1 takes it from the fax machine calling.
TEST_F(Class1Test, AnswerTakesTheCallFromAFaxMachine) {
  for (const bool voiceFirst : {false, true}) {
    SCOPED_TRACE(voiceFirst ? "after a voice answer" : "in class 1");
    TempDir dir;
    Scenario s = Class1Modem({"0", "1", "1.0", "8"});
    s.class1.sendFile = dir.Path() / "out.tif";
    s.answer.delay = 10ms;
    IncomingCall call;
    call.rings = 1;
    call.voice = std::vector<std::int16_t>();
    call.endCode = 0;
    call.faxPages = {FaxCallPage{"page", false}};  // a fax caller: its calling tone
    s.calls = {call};
    StartClass1(s);
    if (voiceFirst) {
      EXPECT_EQ(Exchange("AT+FCLASS=8\r"), "\r\nOK\r\n");
      ASSERT_TRUE(client_->ReadUntil("RING\r\n", kLine));
      EXPECT_EQ(Exchange("ATA\r", "VCON\r\n"), "\r\nVCON\r\n");
      ASSERT_TRUE(
          client_->ReadUntil("\x10"
                             "c",
                             kLine));
      EXPECT_EQ(Exchange("AT+FCLASS=1\r"), "\r\nOK\r\n");
    } else {
      EXPECT_EQ(Exchange("AT+FCLASS=1\r"), "\r\nOK\r\n");
      ASSERT_TRUE(client_->ReadUntil("RING\r\n", kLine));
    }
    EXPECT_EQ(Exchange("ATA\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
    ASSERT_TRUE(
        modem_->WaitUntil([](const Recording& r) { return !r.class1Calls.empty(); }, kLine));
    EXPECT_TRUE(modem_->Snapshot().class1Calls[0].farEndCalled);
  }
}

TEST_F(Class1Test, NobodyAnswersWithoutAFileToReceiveInto) {
  StartClass1(Class1Modem({"0", "1", "1.0", "8"}));
  EXPECT_EQ(Exchange("AT+FCLASS=1\r"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("ATD5551234\r", "NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(Exchange("AT\r"), "\r\nOK\r\n");
}

}  // namespace
}  // namespace zqv::sim::testing
