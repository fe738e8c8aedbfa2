#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/support/g3_pages.h"
#include "tests/support/worker_fixture.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::Bitmap;
using testing_support::CodePages;
using testing_support::DecodeTiff;
using testing_support::PatternPage;
using testing_support::WorkerFixture;

const std::string kAnswer =
    "\r\n+FCO\r\n\r\n+FTI:\"+1 555 0100\"\r\n\r\n+FCS:1,5,0,2,0,0,0,0\r\n\r\nOK\r\n";

std::string Shielded(const std::string& data) {
  std::string out;
  for (const char c : data) {
    out += c;
    if (c == '\x10') out += c;
  }
  return out + "\x10\x03";
}

class FaxReception : public WorkerFixture {
 protected:
  void SetUp() override {
    Start();
    OpenPort();
    SetTimeScale(10);
    file = testing_support::PrivateFilesDir() + "zqv_fax_reception.tif";
    std::filesystem::remove(file);
  }
  void TearDown() override { std::filesystem::remove(file); }

  // Runs a fax answer, answering each command in turn.
  bool Answer(const std::vector<std::string>& answers, std::vector<std::string>* commands,
              const std::string& localId = "") {
    worker.Post(worker_queue::UM_FAXANSWER, {.localId = localId});
    for (const std::string& answer : answers) {
      commands->push_back(NextCommand(2s));
      peer.Send(answer);
    }
    EXPECT_TRUE(AwaitComplete());
    return completion.result;
  }

  // The far end of one AT+FDR: the page goes only after the terminal's DC2.
  void SendPage(const std::string& data, const std::string& after) {
    ASSERT_EQ(NextCommand(), "AT+FDR\r");
    peer.Send("\r\n+FCS:1,5,0,2,0,0,0,0\r\n\r\nCONNECT\r\n");
    ASSERT_EQ(peer.ReadExactly(1, 2s), std::optional<std::string>("\x12"));
    peer.Send(Shielded(data) + after);
  }

  void Receive() { worker.Post(worker_queue::UM_FAXRECEIVE, {.timeout = 300000, .file = file}); }

  std::string file;
};

TEST_F(FaxReception, AnswerSetsUpReceiveAndReadsTheCallReports) {
  std::vector<std::string> commands;
  EXPECT_TRUE(Answer(
      {"\r\nOK\r\n", "\r\nOK\r\n", "\r\nOK\r\n", "\r\nERROR\r\n", "\r\n1\r\n\r\nOK\r\n", kAnswer},
      &commands, "+1 555 0199"));
  const std::vector<std::string> expected = {
      "AT#CLS=2.0\r",       "AT+FCR=1\r", "AT+FLI=\"+1 555 0199\"\r",
      "AT+FCC=1,3,0,2,0\r", "AT+FBO?\r",  "ATA\r"};
  EXPECT_EQ(commands, expected);
  EXPECT_EQ(completion.remoteId, "+1 555 0100");
  EXPECT_TRUE(worker.PagesMsbFirst());

  // A modem of the ITU voice set knows no "#" command: the class goes by its +F name.
  commands.clear();
  worker.Post(worker_queue::UM_INIT, {.dialect = TDialect::V253});
  for (const char* answer :
       {"\r\nOK\r\n", "\r\nOK\r\n", "\r\n49,\"GSM\",8,0,(8000),(0),(0)\r\n\r\nOK\r\n", "\r\nOK\r\n",
        "\r\nOK\r\n"}) {
    NextCommand();
    peer.Send(answer);
  }
  ASSERT_TRUE(AwaitComplete());
  ASSERT_TRUE(completion.result);
  EXPECT_TRUE(Answer({"\r\nOK\r\n", "\r\nOK\r\n", "\r\nOK\r\n", "\r\n0\r\n\r\nOK\r\n", kAnswer},
                     &commands));
  EXPECT_EQ(commands.front(), "AT+FCLASS=2.0\r");
  EXPECT_FALSE(worker.PagesMsbFirst());
}

// The caller rings on while the answer runs: each RING comes before the command's answer.
TEST_F(FaxReception, RingsDuringTheAnswerAreNotTakenForAnswers) {
  SetTimeScale(1);  // the command limits outlast the look below
  worker.Post(worker_queue::UM_FAXANSWER);
  std::vector<std::string> commands;
  for (const char* answer :
       {"\r\nOK\r\n", "\r\nOK\r\n", "\r\nOK\r\n", "\r\n1\r\n\r\nOK\r\n", kAnswer.c_str()}) {
    commands.push_back(NextCommand(2s));
    peer.Send("\r\nRING\r\n");
    EXPECT_EQ(peer.ReadFor(30ms), "") << "a RING answered " << commands.back();
    peer.Send(answer);
  }
  EXPECT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
  const std::vector<std::string> expected = {"AT#CLS=2.0\r", "AT+FCR=1\r", "AT+FCC=1,3,0,2,0\r",
                                             "AT+FBO?\r", "ATA\r"};
  EXPECT_EQ(commands, expected);
  EXPECT_EQ(completion.remoteId, "+1 555 0100");
  EXPECT_TRUE(worker.PagesMsbFirst());
}

TEST_F(FaxReception, AnswerFailuresNameTheirCause) {
  struct Case {
    const char* name;
    std::string localId;
    std::vector<std::string> answers;
    const char* errorText;
  } cases[] = {
      {"class refused", "", {"\r\nERROR\r\n"}, "CLASS 2.0 not supported"},
      {"no handshake",
       "",
       {"\r\nOK\r\n", "\r\nOK\r\n", "\r\nOK\r\n", "\r\n0\r\n\r\nOK\r\n",
        "\r\n+FHS:70\r\n\r\nOK\r\n"},
       "Unspecified Receive Phase B error"},
      {"no carrier",
       "",
       {"\r\nOK\r\n", "\r\nOK\r\n", "\r\nOK\r\n", "\r\nOK\r\n", "\r\nNO CARRIER\r\n"},
       "No carrier"},
      {"quote in the local id", "a\"b", {}, "Invalid character in local id"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> commands;
    EXPECT_FALSE(Answer(c.answers, &commands, c.localId)) << c.name;
    EXPECT_EQ(completion.errorText, c.errorText) << c.name;
  }
  EXPECT_EQ(peer.ReadFor(50ms), "");
}

TEST_F(FaxReception, PagesGoToTheFileWithTheBadOneMarked) {
  const std::vector<Bitmap> bitmaps = {PatternPage(2, 30), PatternPage(4, 20)};
  const std::vector<std::string> data = CodePages(bitmaps);
  ASSERT_NE(data[0].find('\x10'), std::string::npos) << "the page should hold a DLE";
  Receive();
  SendPage(data[0], "\r\n+FPS:2,30,3,0,0\r\n\r\n+FET:0\r\n\r\nOK\r\n");
  SendPage(data[1], "\r\n+FPS:1,20,0,0,0\r\n\r\n+FET:2\r\n\r\nOK\r\n");
  ASSERT_EQ(NextCommand(), "AT+FDR\r");
  peer.Send("\r\n+FHS:00\r\n\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result) << completion.errorText;
  EXPECT_EQ(completion.pagesReceived, 2);
  EXPECT_EQ(testing_support::RawPages(file), data);
  EXPECT_EQ(DecodeTiff(file), bitmaps);
  testing_support::TiffHandle tif = testing_support::OpenTiff(file);
  std::uint16_t clean = 99;
  TIFFGetField(tif.get(), TIFFTAG_CLEANFAXDATA, &clean);
  EXPECT_EQ(clean, CLEANFAXDATA_UNCLEAN);
}

TEST_F(FaxReception, ACallerWhoHangsUpLeavesThePagesThatCame) {
  const std::vector<std::string> data = CodePages({PatternPage(2, 12)});
  Receive();
  SendPage(data[0], "\r\n+FPS:1,12,0,0,0\r\n\r\n+FET:0\r\n\r\nOK\r\n");
  ASSERT_EQ(NextCommand(), "AT+FDR\r");
  peer.Send("\r\n+FHS:73\r\n\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(completion.errorText, "T.30 T2 timeout, expected page not received");
  EXPECT_EQ(completion.pagesReceived, 1);
  EXPECT_EQ(DecodeTiff(file), std::vector<Bitmap>{PatternPage(2, 12)});
}

TEST_F(FaxReception, NoPageNoFile) {
  Receive();
  ASSERT_EQ(NextCommand(), "AT+FDR\r");
  peer.Send("\r\nERROR\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(completion.errorText, "Call failed");
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace zqv
