#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "modemsim/fax/fax_lines.h"
#include "modemsim/fax/fax_session.h"
#include "sim_fixture.h"
#include "tests/support/temp_dir.h"

namespace zqv::sim::testing {
namespace {

using testing_support::TempDir;

// Page data with every byte value, DLE included, as a terminal sends it.
std::string PageBytes() {
  std::string page;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) page += static_cast<char>(b);
  }
  return page;
}

class FaxTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    Exchange("ATE0\r");
  }
};

TEST_F(FaxTest, Class20PageIsKeptDecodedAndAnsweredWithItsStatus) {
  TempDir dir;
  modem_->Update([&](Scenario& s) { s.pageFile = dir.Path() / "page.g3"; });
  EXPECT_EQ(Exchange("AT#CLS=2.0\r"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+FCC=1,3,0,2,0\r"), "\r\nOK\r\n");
  // The dial reports the far end; the session comes with the first page, cut down to what
  // +FCC allows (9600 bit/s here, though the far end offers 14400).
  EXPECT_EQ(Exchange("ATX0D\r"),
            "\r\n+FCO\r\n\r\n+FCI:\"+1 555 0199\"\r\n\r\n+FIS:1,5,0,2,0,0,0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+FDT\r", "CONNECT\r\n"), "\r\n+FCS:1,3,0,2,0,0,0,0\r\n\r\nCONNECT\r\n");
  const std::string page = PageBytes();
  ASSERT_TRUE(client_->Write(Stuff(page) + "\x10."));
  const std::string status = client_->ReadUntil("OK\r\n").value_or("");
  EXPECT_EQ(status.substr(0, 9), "\r\n+FPS:1,");
  EXPECT_EQ(status.substr(status.size() - 17), "\r\n+FHS:00\r\n\r\nOK\r\n");
  ASSERT_TRUE(modem_->WaitForPage(1s));
  const Recording r = modem_->Snapshot();
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(r.pages[0].data, page);
  EXPECT_EQ(r.pages[0].endCode, '.');
  std::ifstream file(dir.Path() / "page.g3", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), {}), page);
  // The call is over after the last page.
  EXPECT_EQ(Exchange("AT+FDT\r", "ERROR\r\n"), "\r\nERROR\r\n");
  EXPECT_EQ(Exchange("ATH\r"), "\r\nOK\r\n");
}

TEST(FaxLines, CountsEndOfLineCodesInLineBitOrder) {
  // EOL: eleven 0 bits and a 1, least significant bit first: 0x00 0x08.
  const std::string line = std::string("\x00\x08", 2) + "\x10\xff";
  EXPECT_EQ(CountFaxLines(line + line + line), 3);
  EXPECT_EQ(CountFaxLines(std::string("\x00\x10", 2)), 1);  // 12 zeros and a 1
  EXPECT_EQ(CountFaxLines(std::string("\x00\x04", 2)), 1);  // only 10 zeros: none, but at least 1
  EXPECT_EQ(CountFaxLines(std::string("\x00\x80\x00\x00\x01", 5)), 2);  // runs across bytes
  // The six end-of-line codes of a return to control are no lines: EOL 001 ends up 0x80 0x00.
  const std::string eol12("\x00\x08", 2);
  std::string rtc;
  for (int i = 0; i < 6; ++i) rtc += eol12;
  EXPECT_EQ(CountFaxLines(line + line + rtc), 2);
  EXPECT_EQ(CountFaxLines(line + eol12 + eol12 + line), 4) << "blank codes inside the page count";
}

TEST(FaxSession, EachSideGetsNoMoreThanItOffered) {
  struct Case {
    const char* offer;
    const char* receiver;
    const char* settled;
  };
  const Case cases[] = {
      {"1,5,0,2,0,0,0,0", "1,3,0,2,0,0,0,0", "1,3,0,2,0,0,0,0"},
      {"0,5,2,2,1,0,0,0", "1,5,0,1,0,0,0,3", "0,5,0,1,0,0,0,3"},  // scan time: the receiver's
      {"1,3", "1,5,0,2,0,0,0,0", "1,3,0,2,0,0,0,0"},              // the rest from the modem's own
      {"=,1,,,,,,", "1,5,0,2,0,0,0,0", "1,1,0,2,0,0,0,0"},        // empty fields likewise
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.offer) + " / " + c.receiver);
    EXPECT_EQ(SettleFaxSession(c.offer, c.receiver), c.settled);
  }
  EXPECT_EQ(FaxSessionBytesPerSecond("1,0,0,2,0,0,0,0"), 300);
  EXPECT_EQ(FaxSessionBytesPerSecond("1,5,0,2,0,0,0,0"), 1800);
}

TEST_F(FaxTest, MorePagesFollowAPageEndedWithMpsAndOnlyTheFirstReportsTheSession) {
  Exchange("AT+FCLASS=2.0\r");
  Exchange("ATD5551234\r");
  std::vector<std::string> connects;
  for (const char* end : {"\x10,", "\x10."}) {
    connects.push_back(Exchange("AT+FDT\r", "CONNECT\r\n"));
    ASSERT_TRUE(client_->Write(std::string("page") + end));
    EXPECT_NE(client_->ReadUntil("OK\r\n").value_or("").find("+FPS:1"), std::string::npos);
  }
  EXPECT_EQ(connects, (std::vector<std::string>{"\r\n+FCS:1,5,0,2,0,0,0,0\r\n\r\nCONNECT\r\n",
                                                "\r\nCONNECT\r\n"}));
  ASSERT_TRUE(modem_->WaitForPage(1s, 2));
  EXPECT_EQ(modem_->Snapshot().AllPages(), "pagepage");
}

TEST_F(FaxTest, Class2SpeaksItsOwnWords) {
  modem_->Update([](Scenario& s) {
    s.faxRemoteId = "FAR END";
    s.faxRemoteCapabilities = "0,2,0,2,0,0,0,3";  // normal resolution, 7200 bit/s
  });
  EXPECT_EQ(Exchange("AT+FCLASS=2\r"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+FDCC=1,5,0,2,0,0,0,0\r"), "\r\nOK\r\n");
  EXPECT_EQ(Exchange("ATDT123\r"),
            "\r\n+FCON\r\n\r\n+FCSI:\"FAR END\"\r\n\r\n+FDIS:0,2,0,2,0,0,0,3\r\n\r\nOK\r\n");
  for (const char* more : {"0", "2"}) {
    SCOPED_TRACE(more);
    const bool first = std::string(more) == "0";
    // XON after CONNECT: the modem is ready for the data.
    EXPECT_EQ(Exchange("AT+FDT\r", "CONNECT\r\n\x11"),
              std::string(first ? "\r\n+FDCS:0,2,0,2,0,0,0,3\r\n" : "") + "\r\nCONNECT\r\n\x11");
    ASSERT_TRUE(
        client_->Write(std::string("\x10\x10\x10\x1a"
                                   "data\x10\x03",
                                   10)));
    EXPECT_EQ(client_->ReadUntil("OK\r\n"), "\r\nOK\r\n");
    // The status answers AT+FET; the end of the call is the answer to the +FK that asks
    // for it.
    EXPECT_EQ(Exchange("AT+FET=" + std::string(more) + "\r"), "\r\n+FPTS:1\r\n\r\nOK\r\n");
  }
  EXPECT_EQ(Exchange("AT+FK\r"), "\r\n+FHNG:0\r\n\r\nOK\r\n");
  const Recording r = modem_->Snapshot();
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(r.pages[0].data,
            "\x10\x10\x10"
            "data");
  EXPECT_EQ(r.pages[0].endCode, '\x03');
  EXPECT_EQ(Exchange("AT+FET=2\r", "ERROR\r\n"), "\r\nERROR\r\n") << "the call is over";
  EXPECT_EQ(Exchange("AT+FK\r"), "\r\nOK\r\n") << "reported once";

  // Without the +FK the modem reports the end by itself.
  modem_->Update([](Scenario& s) { s.faxTimeScale = 0.01; });
  Exchange("ATD1\r");
  Exchange("AT+FDT\r", "CONNECT\r\n\x11");
  ASSERT_TRUE(client_->Write("x\x10\x03"));
  ASSERT_TRUE(client_->ReadUntil("OK\r\n"));
  EXPECT_EQ(Exchange("AT+FET=2\r"), "\r\n+FPTS:1\r\n\r\nOK\r\n");
  EXPECT_EQ(client_->ReadUntil("\r\n+FHNG:0\r\n"), "\r\n+FHNG:0\r\n");
}

TEST_F(FaxTest, ReadyByteAfterConnectIsTheClassesOwnUnlessSet) {
  struct Case {
    const char* fclass;
    std::optional<char> set;
    std::string after;
  };
  const Case cases[] = {
      {"2", std::nullopt, "\x11"}, {"2.0", std::nullopt, ""}, {"2", '\x12', "\x12"},
      {"2.0", '\x12', "\x12"},     {"2", '\0', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fclass) + " " + std::to_string(c.set.value_or('?')));
    modem_->Update([&](Scenario& s) { s.faxReadyByte = c.set; });
    Exchange("AT+FCLASS=" + std::string(c.fclass) + "\r");
    Exchange("ATD1\r");
    Exchange("AT+FDT\r", "CONNECT\r\n");
    ASSERT_TRUE(client_->Write("x\x10."));
    // What comes between CONNECT and the page's status.
    const std::string rest = client_->ReadUntil("OK\r\n").value_or("");
    EXPECT_EQ(rest.substr(0, rest.find("\r\n+FP")), c.after);
    Exchange("ATH\r");
  }
}

TEST_F(FaxTest, FaxAndVoiceDialsHaveStandingOutcomesOfTheirOwn) {
  modem_->Update([](Scenario& s) { s.faxDial.answer = FaxHangup(11); });
  Exchange("AT#CLS=2.0\r");
  EXPECT_EQ(Exchange("ATD1\r"), "\r\n+FHS:11\r\n\r\nOK\r\n");
  Exchange("AT#CLS=8\r");
  EXPECT_EQ(Exchange("ATD1\r", "VCON\r\n"), "\r\nVCON\r\n");
}

TEST_F(FaxTest, PacedPageTakesTheTimeOfItsBitRateOnTheScaledLine) {
  // 14400 bit/s is 1800 bytes a second; a tenth of the line's time makes it 18000.
  modem_->Update([](Scenario& s) {
    s.faxPaced = true;
    s.faxTimeScale = 0.1;
  });
  Exchange("AT+FCLASS=2.0\r");
  Exchange("AT+FCC=1,5,0,2,0,0,0,0\r");
  Exchange("ATD1\r");
  EXPECT_NE(Exchange("AT+FDT\r", "CONNECT\r\n").find("+FCS:1,5,"), std::string::npos);
  const std::string page(5000, 'p');
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(client_->Write(page + "\x10."));
  EXPECT_NE(client_->ReadUntil("OK\r\n", 5s), std::nullopt);
  // All but the modem's small buffer had to cross the line first.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  EXPECT_EQ(modem_->Snapshot().pages.at(0).data, page);
}

TEST_F(FaxTest, ScriptedFailures) {
  modem_->Update([](Scenario& s) { s.faxClass20 = false; });
  EXPECT_EQ(Exchange("AT#CLS=2.0\r", "ERROR\r\n"), "\r\nERROR\r\n");
  EXPECT_EQ(Exchange("AT+FCLASS=2.0\r", "ERROR\r\n"), "\r\nERROR\r\n");
  modem_->Update([](Scenario& s) { s.faxClass20 = true; });
  Exchange("AT#CLS=2.0\r");

  // A dial that ends in a hang-up status leaves no call to send pages in.
  modem_->QueueDial({1ms, FaxHangup(23)});
  EXPECT_EQ(Exchange("ATD1\r"), "\r\n+FHS:23\r\n\r\nOK\r\n");
  EXPECT_EQ(Exchange("AT+FDT\r", "ERROR\r\n"), "\r\nERROR\r\n");

  // A page whose end is answered with a failure status.
  modem_->QueuePageAnswer(FaxHangup(54));
  Exchange("ATD1\r");
  EXPECT_NE(Exchange("AT+FDT\r", "CONNECT\r\n").find("CONNECT"), std::string::npos);
  ASSERT_TRUE(client_->Write("x\x10."));
  EXPECT_EQ(client_->ReadUntil("OK\r\n"), "\r\n+FHS:54\r\n\r\nOK\r\n");
}

}  // namespace
}  // namespace zqv::sim::testing
