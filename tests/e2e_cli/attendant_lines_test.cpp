// Several modems in one attendant: each line takes its calls at the same time as the others,
// by its own rules or the shared ones, and the log's line column says which line took which.

#include <signal.h>

#include <fstream>

#include "tests/e2e_cli/attendant_fixture.h"
#include "tests/voicefile/speech_like.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kScale = 20;
constexpr int kSecondCom = 8;

class AttendantLinesTest : public AttendantFixture {};

TEST_F(AttendantLinesTest, TwoModemsTakeCallsAtOnceEachByItsRules) {
  StartModem(WithCallerId());
  sim::SimModem office(WithCallerId(), sim::PortOptions{Dir(), kSecondCom});
  fs::create_directories(Dir() / "messages");
  fs::create_directories(Dir() / "office");
  const fs::path config = Dir() / "attendant.toml";
  std::ofstream(config) << "greeting = \"" << fs::path(VoiceFile(5)).filename().string()
                        << "\"\n"
                           "messages = \"messages\"\n"
                           "greylist = false\n"
                           "[actions]\n"
                           "default = \"hangup\"\n"
                           "[[line]]\n"
                           "port = 7\n"
                           "name = \"kitchen\"\n"
                           "block = [\"5550000\"]\n"
                           "[[line]]\n"
                           "port = 8\n"
                           "name = \"office\"\n"
                           "messages = \"office\"\n"
                           "[line.actions]\n"
                           "default = \"voicemail\"\n";
  // The line's port comes from its section, not from --port.
  auto cli = Start({"attendant", "--config", config.string()}, kScale);
  sim::IncomingCall speaks = Call("5550000", "A");
  speaks.voice = test::SpeechLike(0.6, 5);
  ASSERT_TRUE(office.WaitForCommand("AT&H1", 10s));
  CallsAfterOpen({Call("5550000", "A"), Call("5551111", "B")});
  office.QueueCall(speaks);
  ASSERT_TRUE(cli->WaitForOut("call 2: 5551111", 30s)) << Printed(*cli);
  ASSERT_TRUE(cli->WaitForOut(": message ", 30s)) << Printed(*cli);
  // One Ctrl-C ends every line.
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);

  const auto rows = ReadLog((Dir() / "messages/calls.db").string());
  ASSERT_EQ(rows.size(), 3u) << Printed(*cli);
  std::vector<std::string> kitchen, offices;
  for (const LoggedCall& row : rows) {
    const std::string seen = row.number + " " + row.rule + " " + row.action;
    if (row.line == "kitchen") kitchen.push_back(seen);
    if (row.line == "office") {
      offices.push_back(seen);
      EXPECT_EQ(fs::path(row.file).parent_path(), Dir() / "office");
      EXPECT_TRUE(fs::is_regular_file(row.file)) << row.file;
    }
  }
  EXPECT_EQ(kitchen,
            (std::vector<std::string>{"5550000 block 5550000 hangup", "5551111 default hangup"}));
  // The office's own action; the kitchen's block list is the kitchen's only.
  EXPECT_EQ(offices, (std::vector<std::string>{"5550000 default voicemail"}));
  EXPECT_EQ(modem->Snapshot().answeredCalls, 2);
  EXPECT_EQ(office.Snapshot().answeredCalls, 1);
}

TEST_F(AttendantLinesTest, BadLineSectionsAreRefused) {
  StartModem(WithCallerId());
  const std::string greeting = fs::path(VoiceFile(5)).filename().string();
  fs::create_directories(Dir() / "messages");
  const struct {
    std::string lines;
    std::string error;
  } cases[] = {
      {"[[line]]\nname = \"a\"\n", "line 1: port is missing"},
      {"[[line]]\nport = 7\n[[line]]\nport = 7\n", "line 2: port 7 twice"},
      {"[[line]]\nport = 7\nname = \"a\"\n[[line]]\nport = 8\nname = \"a\"\n",
       "line 2: name 'a' twice"},
      {"[[line]]\nport = 7\nweb = \"127.0.0.1:0\"\n", "line 1: unknown key 'web'"},
      {"[[line]]\nport = 7\nmessages = \"absent\"\n", "COM7: '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const fs::path config = Dir() / "attendant.toml";
    std::ofstream(config) << "greeting = \"" << greeting << "\"\nmessages = \"messages\"\n"
                          << c.lines;
    auto cli = Start({"attendant", "--config", config.string()}, kScale);
    EXPECT_NE(cli->Finish(10s), 0);
    EXPECT_NE(cli->Err().find(c.error), std::string::npos) << cli->Err();
  }
  EXPECT_TRUE(modem->CommandLines().empty()) << "nothing went to the modem";
}

}  // namespace
}  // namespace zqv::cli::testing
