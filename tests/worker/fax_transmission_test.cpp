#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/worker_fixture.h"
#include "zqv/os/clock.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::WorkerFixture;

class FaxTransmission : public WorkerFixture {
 protected:
  void SetUp() override {
    Start();
    OpenPort();
    SetTimeScale(10);  // the 500, 60000 and 70000 ms limits, shortened
  }
  // Runs a fax dial, answering each command in turn; an empty answer is no answer.
  bool FaxDial(const std::string& number, const std::vector<std::string>& answers,
               std::vector<std::string>* commands = nullptr) {
    worker.Post(worker_queue::UM_FAXDIAL, {.number = number});
    for (const std::string& answer : answers) {
      const std::string command = NextCommand(2s);
      if (commands) commands->push_back(command);
      if (command == "<timeout>") break;
      if (!answer.empty()) peer.Send(answer);
    }
    EXPECT_TRUE(AwaitComplete());
    return completion.result;
  }
};

TEST_F(FaxTransmission, DialSetsUpClassTwoAndDials) {
  std::vector<std::string> commands;
  EXPECT_TRUE(FaxDial("", {"\r\nOK\r\n", "\r\nERROR\r\n", "\r\n+FCO\r\n\r\nOK\r\n"}, &commands));
  const std::vector<std::string> expected = {"AT#CLS=2.0\r", "AT+FCC=1,3,0,2,0\r", "ATX0D\r"};
  EXPECT_EQ(commands, expected);
  commands.clear();
  EXPECT_TRUE(FaxDial("5551234", {"\r\nOK\r\n", "\r\nOK\r\n", "\r\nOK\r\n"}, &commands));
  EXPECT_EQ(commands.back(), "ATD5551234\r");
}

TEST_F(FaxTransmission, DialFailuresLeaveTheirDescriptions) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    const char* errorText;
  } cases[] = {
      {"class refused", {"\r\nERROR\r\n"}, "CLASS 2.0 not supported"},
      {"status in the dial answer",
       {"\r\nOK\r\n", "\r\nOK\r\n", "\r\n+FHS:23\r\n\r\nOK\r\n"},
       "COMREC invalid command received"},
      {"one-digit status",
       {"\r\nOK\r\n", "\r\nOK\r\n", "\r\n+FHNG:1\r\n\r\nNO CARRIER\r\n"},
       "Ring Detect without successful handshake"},
      {"no carrier, no status", {"\r\nOK\r\n", "\r\nOK\r\n", "\r\nNO CARRIER\r\n"}, "Call failed"},
      {"no dial tone", {"\r\nOK\r\n", "\r\nOK\r\n", "\r\nNO DIALTONE\r\n"}, "No dial tone"},
      {"no dial tone, two words",
       {"\r\nOK\r\n", "\r\nOK\r\n", "\r\nNO DIAL TONE\r\n"},
       "No dial tone"},
      {"busy", {"\r\nOK\r\n", "\r\nOK\r\n", "\r\nBUSY\r\n"}, "Busy"},
      {"connect", {"\r\nOK\r\n", "\r\nOK\r\n", "\r\nCONNECT\r\n"}, "Call failed"},
  };
  for (const Case& c : cases) {
    completion.errorText = "before";
    EXPECT_FALSE(FaxDial("1", c.answers)) << c.name;
    EXPECT_EQ(completion.errorText, c.errorText) << c.name;
  }
}

TEST_F(FaxTransmission, DialTimeoutsLeaveNoEarlierText) {
  completion.errorText = "earlier";
  EXPECT_FALSE(FaxDial("1", {""}));  // the class selection goes unanswered
  EXPECT_EQ(completion.errorText, "");
  completion.errorText = "earlier";
  EXPECT_FALSE(FaxDial("1", {"\r\nOK\r\n", ""}));  // the set-up goes unanswered
  EXPECT_EQ(completion.errorText, "");
  completion.errorText = "earlier";
  // A report line no result code has followed is not yet part of the response.
  EXPECT_FALSE(FaxDial("1", {"\r\nOK\r\n", "\r\nOK\r\n", "\r\n+FHS:23\r\n"}));
  EXPECT_EQ(completion.errorText, "");
  peer.Send("\r\nOK\r\n");
}

TEST_F(FaxTransmission, ANumberThatIsNoDialStringSendsNothing) {
  for (const char* number : {"1\r2", "123;ATH", "+15551234"}) {
    completion.errorText.clear();
    EXPECT_FALSE(FaxDial(number, {})) << number;
    EXPECT_EQ(completion.errorText, "Invalid character in number") << number;
  }
  EXPECT_EQ(peer.ReadFor(100ms), "");
}

class FaxPage : public FaxTransmission {
 protected:
  bool Send(const std::string& page, const std::string& connectAnswer,
            const std::string& finalAnswer, std::string* wire = nullptr) {
    TMemoryStream data;
    data.Write(page.data(), page.size());
    worker.SetTransmitData(data);
    worker.Post(worker_queue::UM_FAXSEND, {.timeout = 300000});
    EXPECT_EQ(NextCommand(), "AT+FDT\r");
    peer.Send(connectAnswer);
    if (connectAnswer.find("CONNECT") != std::string::npos) {
      const auto bytes = peer.ReadUntil("\x10.", 5s);
      if (wire) *wire = bytes.value_or("<timeout>");
      peer.Send(finalAnswer);
    }
    EXPECT_TRUE(AwaitComplete());
    return completion.result;
  }
};

TEST_F(FaxPage, PageDataGoesOutStuffedAndEndsWithDleDot) {
  std::string wire;
  completion.errorText = "earlier";
  EXPECT_TRUE(Send(std::string("\x00\x10\x80", 3), "\r\nCONNECT\r\n",
                   "\r\n+FPS:1,0,0,0,0\r\n+FHS:00\r\n\r\nOK\r\n", &wire));
  EXPECT_EQ(wire, std::string("\x00\x10\x10\x80\x10.", 6));
  EXPECT_EQ(completion.errorText, "");
}

TEST_F(FaxPage, PageFailuresAndTheirTexts) {
  struct Case {
    const char* name;
    const char* connect;
    const char* final;
    const char* errorText;
  } cases[] = {
      {"status 54 with OK", "\r\nCONNECT\r\n", "\r\n+FHS:54\r\n\r\nOK\r\n",
       "No response to EOP repeated 3 times"},
      {"one-digit status with OK", "\r\nCONNECT\r\n", "\r\n+FHS:1\r\n\r\nOK\r\n",
       "Ring Detect without successful handshake"},
      {"no OK, status", "\r\nCONNECT\r\n", "\r\n+FHS:50\r\n\r\nERROR\r\n",
       "Unspecified Transmit Phase D error"},
      {"no OK, no status", "\r\nCONNECT\r\n", "\r\nERROR\r\n", ""},
      {"no CONNECT", "\r\nERROR\r\n", "", ""},
      {"no CONNECT, status", "\r\n+FHS:11\r\n\r\nNO CARRIER\r\n", "",
       "No Answer (T.30 T1 timeout)"},
  };
  for (const Case& c : cases) {
    completion.errorText = "before";
    EXPECT_FALSE(Send("page", c.connect, c.final)) << c.name;
    EXPECT_EQ(completion.errorText, c.errorText) << c.name;
  }
}

// A short page on a fast modem: its answer can come before the worker took the CONNECT.
TEST_F(FaxPage, AnAnswerThatCameWithTheConnectStillCounts) {
  EXPECT_TRUE(Send("page", "\r\nCONNECT\r\n\r\n+FHS:00\r\n\r\nOK\r\n", ""));
  completion.errorText = "";
  EXPECT_FALSE(Send("page", "\r\nCONNECT\r\n\r\n+FHS:54\r\n\r\nOK\r\n", ""));
  EXPECT_EQ(completion.errorText, "No response to EOP repeated 3 times");
}

TEST_F(FaxPage, EmptyPageDataSendsNothingAndFailsWithAnEmptyText) {
  completion.errorText = "before";
  TMemoryStream empty;
  worker.SetTransmitData(empty);
  const std::int64_t before = MonotonicMs();
  EXPECT_FALSE(Run(worker_queue::UM_FAXSEND));
  EXPECT_GE(MonotonicMs() - before, 60000);
  EXPECT_EQ(completion.errorText, "");
  EXPECT_EQ(peer.ReadFor(50ms), "");
}

}  // namespace
}  // namespace zqv
