// Fax class 2, the pre-standard dialect, on a scripted modem: the words it is spoken in, the XON
// a page waits for, the post-page commands and the call's end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/worker_fixture.h"
#include "zqv/faxfile/t4_coder.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::WorkerFixture;

constexpr char kXon = 0x11;
const std::string kOk = "\r\nOK\r\n";

// A short page as a page file holds it: MH data closed by its RTC, a bar where seed says.
std::string Page(int seed) {
  TBilevelPage page(1728, 4);
  page.FillRect(100 * seed, 0, 100 * seed + 40, 4);
  return EncodeT4Page(page, {});
}

std::string Stuffed(const std::string& data) {
  std::string out;
  for (const char c : data) {
    if (c == '\x10') out += '\x10';
    out += c;
  }
  return out;
}

class FaxClass2 : public WorkerFixture {
 protected:
  void SetUp() override {
    Start();
    OpenPort();
    // Each command's limit is 50 ms at this scale on POSIX: a slower peer gets a smaller scale.
    SetTimeScale(10 / testing_support::kPeerAnswerSlowdown);
  }
  // A class 2 dial that the modem takes: its commands, each answered as given.
  std::vector<std::string> Dial(const std::vector<std::string>& answers) {
    worker.Post(worker_queue::UM_FAXDIAL,
                {.number = "5551234", .localId = "+1 555 0100", .faxClass = TFaxClass::Class2});
    std::vector<std::string> commands;
    for (const std::string& answer : answers) {
      commands.push_back(NextCommand());
      peer.Send(answer);
    }
    EXPECT_TRUE(AwaitComplete());
    return commands;
  }
  void Connected() {
    Dial(
        {kOk, kOk, kOk, "\r\n+FCON\r\n\r\n+FCSI:\"+1 555 0199\"\r\n\r\n+FDIS:1,5,0,2,0\r\n" + kOk});
    ASSERT_TRUE(completion.result) << completion.errorText;
  }
  void PostSend(const std::string& data) {
    TMemoryStream stream;
    stream.Write(data.data(), data.size());
    worker.SetTransmitData(stream);
    worker.Post(worker_queue::UM_FAXSEND, {.timeout = 300000});
  }
  // One page: AT+FDT, CONNECT, and XON; the page's bytes up to DLE ETX, answered OK.
  std::string TakePage() {
    EXPECT_EQ(NextCommand(), "AT+FDT\r");
    peer.Send("\r\n+FDCS:1,3,0,2,0,0,0,0\r\n\r\nCONNECT\r\n");
    peer.Send(std::string(1, kXon));
    const std::string bytes = peer.ReadUntil("\x10\x03", 5s).value_or("<timeout>");
    peer.Send(kOk);
    return bytes;
  }
};

TEST_F(FaxClass2, DialSpeaksClassTwoAndKeepsTheCalledId) {
  const std::vector<std::string> commands = Dial(
      {kOk, kOk, kOk, "\r\n+FCON\r\n\r\n+FCSI:\"+1 555 0199\"\r\n\r\n+FDIS:1,5,0,2,0\r\n" + kOk});
  EXPECT_TRUE(completion.result) << completion.errorText;
  const std::vector<std::string> expected = {"AT+FCLASS=2\r", "AT+FDCC=1,3,0,2,0\r",
                                             "AT+FLID=\"+1 555 0100\"\r", "ATD5551234\r"};
  EXPECT_EQ(commands, expected);
  EXPECT_EQ(completion.remoteId, "+1 555 0199");

  Dial({"\r\nERROR\r\n"});
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(completion.errorText, "CLASS 2 not supported");
  Dial({kOk, kOk, kOk, "\r\n+FHNG:11\r\n\r\nNO CARRIER\r\n"});
  EXPECT_EQ(completion.errorText, "No Answer (T.30 T1 timeout)");
}

TEST_F(FaxClass2, EachPageWaitsForXonAndEndsWithItsPostPageCommand) {
  Connected();
  PostSend(Page(1) + Page(2));
  EXPECT_EQ(NextCommand(), "AT+FDT\r");
  peer.Send("\r\n+FDCS:1,3,0,2,0,0,0,0\r\n\r\nCONNECT\r\n");
  // Until the modem says it is ready, nothing of the page goes out.
  EXPECT_EQ(peer.ReadFor(150ms), "");
  peer.Send(std::string(1, kXon));
  EXPECT_EQ(peer.ReadUntil("\x10\x03", 5s), Stuffed(Page(1)) + "\x10\x03");
  peer.Send(kOk);
  EXPECT_EQ(NextCommand(), "AT+FET=0\r");
  peer.Send("\r\n+FPTS:1\r\n" + kOk);
  EXPECT_EQ(TakePage(), Stuffed(Page(2)) + "\x10\x03");
  EXPECT_EQ(NextCommand(), "AT+FET=2\r");
  peer.Send("\r\n+FPTS:1\r\n" + kOk);
  // The call's end is asked for when the last page's answer did not bring it.
  EXPECT_EQ(NextCommand(), "AT+FK\r");
  peer.Send("\r\n+FHNG:0\r\n" + kOk);
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result) << completion.errorText;
  EXPECT_EQ(completion.errorText, "");
}

TEST_F(FaxClass2, PostPageFailuresAndTheirTexts) {
  struct Case {
    const char* name;
    std::string postPageAnswer;  // to AT+FET=2
    std::string endAnswer;       // to AT+FK; empty: not asked
    bool result;
    const char* errorText;
  } cases[] = {
      {"the end came with the answer", "\r\n+FPTS:1\r\n\r\n+FHNG:0\r\n" + kOk, "", true, ""},
      {"procedure interrupt", "\r\n+FPTS:4\r\n" + kOk, "", false,
       "Page 1 was not taken by the far end (+FPTS:4)"},
      {"status in the answer", "\r\n+FHNG:54\r\n" + kOk, "", false,
       "No response to EOP repeated 3 times"},
      {"status at the end", "\r\n+FPTS:1\r\n" + kOk, "\r\n+FHNG:50\r\n" + kOk, false,
       "Unspecified Transmit Phase D error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connected();
    PostSend(Page(1));
    TakePage();
    EXPECT_EQ(NextCommand(), "AT+FET=2\r");
    peer.Send(c.postPageAnswer);
    if (!c.endAnswer.empty()) {
      EXPECT_EQ(NextCommand(), "AT+FK\r");
      peer.Send(c.endAnswer);
    }
    ASSERT_TRUE(AwaitComplete());
    EXPECT_EQ(completion.result, c.result);
    EXPECT_EQ(completion.errorText, c.errorText);
    EXPECT_EQ(peer.ReadFor(50ms), "") << "nothing more";
  }
}

TEST_F(FaxClass2, APageAnsweredRtnGoesAgainUntilItIsTakenOrTriedThreeTimes) {
  for (const int refusals : {2, 3}) {
    SCOPED_TRACE(refusals);
    Connected();
    PostSend(Page(3));
    for (int tries = 1; tries <= 3; ++tries) {
      EXPECT_EQ(TakePage(), Stuffed(Page(3)) + "\x10\x03") << "try " << tries;
      EXPECT_EQ(NextCommand(), "AT+FET=2\r");
      const bool refused = tries <= refusals;
      peer.Send("\r\n+FPTS:" + std::string(refused ? "2" : "1") + "\r\n\r\n+FHNG:0\r\n" + kOk);
      if (!refused) break;
    }
    ASSERT_TRUE(AwaitComplete());
    EXPECT_EQ(completion.result, refusals < 3);
    EXPECT_EQ(completion.errorText,
              refusals < 3 ? "" : "Page 1 was not taken by the far end (+FPTS:2)");
    EXPECT_EQ(peer.ReadFor(50ms), "") << "nothing more";
  }
}

TEST_F(FaxClass2, AnswerSpeaksClassTwoAndReadsItsBitOrder) {
  struct Case {
    const char* bitOrder;  // the answer to AT+FBOR?
    bool msbFirst;
  } cases[] = {
      {"\r\n0\r\n\r\nOK\r\n", true}, {"\r\n+FBOR:1\r\n\r\nOK\r\n", false}, {"\r\nERROR\r\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitOrder);
    worker.Post(worker_queue::UM_FAXANSWER,
                {.localId = "+1 555 0123", .faxClass = TFaxClass::Class2});
    const std::vector<std::string> expected = {"AT+FCLASS=2\r", "AT+FCR=1\r",
                                               "AT+FLID=\"+1 555 0123\"\r", "AT+FDCC=1,3,0,2,0\r",
                                               "AT+FBOR?\r"};
    for (const std::string& command : expected) {
      EXPECT_EQ(NextCommand(), command);
      peer.Send(command == "AT+FBOR?\r" ? std::string(c.bitOrder) : kOk);
    }
    EXPECT_EQ(NextCommand(), "ATA\r");
    peer.Send("\r\n+FCON\r\n\r\n+FTSI:\"+1 555 0100\"\r\n\r\n+FDCS:0,3,0,2,0,0,0,0\r\n" + kOk);
    ASSERT_TRUE(AwaitComplete());
    EXPECT_TRUE(completion.result) << completion.errorText;
    EXPECT_EQ(completion.remoteId, "+1 555 0100");
    EXPECT_EQ(worker.PagesMsbFirst(), c.msbFirst);
  }
}

}  // namespace
}  // namespace zqv
