#include "sim_fixture.h"

namespace zqv::sim::testing {
namespace {

// A page holding a DLE, and one without.
const std::string kPageOne("\x00\x08\x10\x80\xff", 5);
const std::string kPageTwo("\x00\x08\x80\x01", 4);
// The return to control a fax machine ends each page with, in line order and reversed, each
// DLE doubled, and the byte of fill the modem's receiver hands over after it.
const std::string kRtc("\x00\x08\x80\x00\x08\x80\x00\x08\x80\x00", 10);
const std::string kRtcReversed("\x00\x10\x10\x01\x00\x10\x10\x01\x00\x10\x10\x01\x00", 13);

IncomingCall FaxCaller() {
  IncomingCall call;
  call.rings = 50;
  call.faxPages = {{kPageOne, false}, {kPageTwo, true}};
  call.faxId = "+1 555 0100";
  call.callingToneAfter = 10ms;
  call.callingToneGap = 30ms;
  return call;
}

class FaxReceiveSim : public SimTest {
 protected:
  void AnswerAsFax() {
    Exchange("ATE0\r");
    modem_->QueueCall(FaxCaller());
    ASSERT_TRUE(client_->ReadUntil("RING\r\n"));
    EXPECT_EQ(Exchange("AT+FCLASS=2.0\r"), "\r\nOK\r\n");
    const std::string answer = Exchange("ATA\r");
    EXPECT_NE(answer.find("+FCO\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("+FTI:\"+1 555 0100\"\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("+FCS:1,5,0,2,0"), std::string::npos) << answer;
  }
};

TEST_F(FaxReceiveSim, EachPageWaitsForDc2ThenComesShieldedWithItsStatus) {
  AnswerAsFax();
  // The session went with the answer: the page starts with CONNECT alone.
  EXPECT_EQ(Exchange("AT+FDR\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
  EXPECT_EQ(client_->ReadFor(50ms), "") << "no data before the DC2";
  ASSERT_TRUE(client_->Write("\x12"));
  EXPECT_EQ(client_->ReadUntil("OK\r\n"),
            std::string("\x00\x08\x10\x10\x80\xff", 6) + kRtc +
                "\x10\x03\r\n+FPS:1,1,0,0,0\r\n\r\n+FET:0\r\n\r\nOK\r\n");
  // The second page in reversed bit order, reported bad, the last.
  Exchange("AT+FBO=1\r");
  Exchange("AT+FDR\r", "CONNECT\r\n");
  ASSERT_TRUE(client_->Write("\x12"));
  EXPECT_EQ(client_->ReadUntil("OK\r\n"),
            std::string("\x00\x10\x10\x01\x80", 5) + kRtcReversed +
                "\x10\x03\r\n+FPS:2,2,0,0,0\r\n\r\n+FET:2\r\n\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+FDR\r"), "\r\n+FHS:00\r\n\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+FDR\r", "ERROR\r\n"), "\r\nERROR\r\n") << "the call is over";
  EXPECT_EQ(modem_->Snapshot().faxPagesSent, 2);
}

TEST_F(FaxReceiveSim, ACallerWhoHangsUpAfterPageOneAnnouncesMoreThenIsGone) {
  IncomingCall call = FaxCaller();
  call.hangUpAfterPage = 1;
  Exchange("ATE0\r");
  modem_->QueueCall(call);
  ASSERT_TRUE(client_->ReadUntil("RING\r\n"));
  Exchange("AT+FCLASS=2.0\r");
  Exchange("ATA\r");
  Exchange("AT+FDR\r", "CONNECT\r\n");
  ASSERT_TRUE(client_->Write("\x12"));
  const auto page = client_->ReadUntil("OK\r\n");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("+FET:0"), std::string::npos) << *page;
  EXPECT_EQ(Exchange("AT+FDR\r"), "\r\n+FHS:73\r\n\r\nOK\r\n");
}

TEST_F(FaxReceiveSim, Class2ReportsInItsOwnWordsAndHandsThePageOverMostSignificantBitFirst) {
  Exchange("ATE0\r");
  modem_->QueueCall(FaxCaller());
  ASSERT_TRUE(client_->ReadUntil("RING\r\n"));
  Exchange("AT+FCLASS=2\r");
  // The caller asks for 14400 bit/s; the modem offered 4800 at most.
  Exchange("AT+FDCC=1,1,0,2,0,0,0,0\r");
  EXPECT_EQ(Exchange("ATA\r"),
            "\r\n+FCON\r\n\r\n+FTSI:\"+1 555 0100\"\r\n\r\n+FDCS:1,1,0,2,0,0,0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+FDR\r", "CONNECT\r\n"), "\r\nCONNECT\r\n");
  ASSERT_TRUE(client_->Write("\x12"));
  EXPECT_EQ(client_->ReadUntil("OK\r\n"),
            std::string("\x00\x10\x10\x08\x01\xff", 6) + kRtcReversed +
                "\x10\x03\r\n+FPTS:1,1,0,0\r\n\r\n+FET:0\r\n\r\nOK\r\n");
  // +FBOR=1: line order.
  Exchange("AT+FBOR=1\r");
  Exchange("AT+FDR\r", "CONNECT\r\n");
  ASSERT_TRUE(client_->Write("\x12"));
  EXPECT_EQ(client_->ReadUntil("OK\r\n"),
            kPageTwo + kRtc + "\x10\x03" + "\r\n+FPTS:2,2,0,0\r\n\r\n+FET:2\r\n\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+FDR\r"), "\r\n+FHNG:0\r\n\r\nOK\r\n");
}

TEST_F(FaxReceiveSim, APacedPageComesAtTheSessionsBitRateOnTheScaledLine) {
  // 2400 bit/s is 300 bytes a second; a twentieth of the line's time makes it 6000.
  modem_->Update([](Scenario& s) {
    s.faxPaced = true;
    s.faxTimeScale = 0.05;
  });
  IncomingCall call = FaxCaller();
  call.faxPages = {{std::string(3000, '\x55'), false}};
  call.faxSession = "1,0,0,2,0,0,0,0";
  Exchange("ATE0\r");
  modem_->QueueCall(call);
  ASSERT_TRUE(client_->ReadUntil("RING\r\n"));
  Exchange("AT+FCLASS=2.0\r");
  EXPECT_NE(Exchange("ATA\r").find("+FCS:1,0,"), std::string::npos);
  Exchange("AT+FDR\r", "CONNECT\r\n");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(client_->Write("\x12"));
  const auto page = client_->ReadUntil("OK\r\n", 5s);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->substr(0, 3000 + kRtc.size() + 2), std::string(3000, '\x55') + kRtc + "\x10\x03");
}

TEST_F(FaxReceiveSim, TakenAsAVoiceCallItSoundsItsCallingToneInBothDialects) {
  for (const Dialect dialect : {Dialect::Hash, Dialect::V253}) {
    Scenario s = Fast();
    s.dialect = dialect;
    Start(s);
    Exchange("ATE0\r");
    Exchange(dialect == Dialect::V253 ? "AT+FCLASS=8\r" : "AT#CLS=8\r");
    modem_->QueueCall(FaxCaller());
    ASSERT_TRUE(client_->ReadUntil("RING\r\n"));
    Exchange("ATA\r", dialect == Dialect::V253 ? "OK\r\n" : "VCON\r\n");
    EXPECT_TRUE(
        client_->ReadUntil("\x10"
                           "c\x10"
                           "c",
                           2s))
        << "two calling tones";
    // Switched to fax, the same call is answered as a fax call.
    Exchange("AT+FCLASS=2.0\r");
    const std::string answer = Exchange("ATA\r");
    EXPECT_NE(answer.find("+FCO\r\n"), std::string::npos) << answer;
    EXPECT_EQ(client_->ReadFor(100ms).find("\x10"
                                           "c"),
              std::string::npos)
        << "no tone after";
  }
}

}  // namespace
}  // namespace zqv::sim::testing
