// The attendant's configuration: the example file as shipped, the rules read again when the
// file changes or on SIGHUP, and settings refused before the modem is touched.

#include <signal.h>

#include <fstream>

#include "tests/e2e_cli/attendant_fixture.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kScale = 20;

class AttendantConfigTest : public AttendantFixture {
 protected:
  fs::path WriteConfig(const std::string& text) {
    const fs::path file = Dir() / "attendant.toml";
    std::ofstream(file) << text;
    return file;
  }
};

TEST_F(AttendantConfigTest, TheExampleFileIsReadAsDocumented) {
  const fs::path config = Dir() / "attendant.toml";
  fs::copy_file(fs::path(ZQV_SOURCE_DIR) / "examples/attendant.toml", config);
  for (const char* audio : {"greeting.wav", "press-1.wav", "no-sales.wav"}) {
    fs::copy_file(fs::path(ZQV_SAMPLES_DIR) / "greeting.wav", Dir() / audio);
  }
  fs::create_directories(Dir() / "messages");
  StartModem(WithCallerId());
  // Its page on a free port: another program may hold the example's.
  auto cli = Start({"attendant", "--config", config.string(), "--web", "127.0.0.1:0"}, kScale);
  sim::IncomingCall sales = Call("8005550000", "ACME");
  sales.voice = std::vector<std::int16_t>{};
  CallsAfterOpen({sales});
  ASSERT_TRUE(cli->WaitForOut("call 1:", 20s)) << Printed(*cli);
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);
  const auto rows = ReadLog(Dir() / "messages/calls.db");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].rule, "block 800*");
  EXPECT_EQ(rows[0].action, "message");
  EXPECT_EQ(rows[0].outcome, "message played");
  // The example's hook is not on this machine: the row says so.
  EXPECT_NE(rows[0].notifyError.find("cannot run '/usr/local/bin/zqv-call-notice'"),
            std::string::npos)
      << rows[0].notifyError;
}

TEST_F(AttendantConfigTest, RulesAreReadAgainWhenTheFileChangesOrOnSigHup) {
  const std::string head = "greeting = \"" + fs::path(VoiceFile(5)).filename().string() +
                           "\"\nmessages = \"messages\"\n[actions]\nblocked = \"hangup\"\n";
  const std::string top = "block = [";
  fs::create_directories(Dir() / "messages");
  const fs::path config = WriteConfig(top + "\"5550000\"]\n" + head);
  StartModem(WithCallerId());
  auto cli = Start({"attendant", "--config", config.string()}, kScale);
  CallsAfterOpen({Call("5550000", "A")});
  ASSERT_TRUE(cli->WaitForOut("call 1:", 20s)) << Printed(*cli);

  // A change the file's time shows.
  const auto first = fs::last_write_time(config);
  WriteConfig(top + "\"555*\"]\n" + head);
  fs::last_write_time(config, first + std::chrono::seconds(5));
  modem->QueueCall(Call("5550000", "A"));
  ASSERT_TRUE(cli->WaitForOut("call 2:", 20s)) << Printed(*cli);

  // A change the file's time hides, until SIGHUP.
  const auto second = fs::last_write_time(config);
  WriteConfig(top + "\"/^555/\"]\n" + head);
  fs::last_write_time(config, second);
  modem->QueueCall(Call("5550000", "A"));
  ASSERT_TRUE(cli->WaitForOut("call 3:", 20s)) << Printed(*cli);
  cli->Signal(SIGHUP);
  sim::IncomingCall fourth = Call("5550000", "A");
  fourth.after = 1000ms;  // the signal is marked before it rings
  modem->QueueCall(fourth);
  ASSERT_TRUE(cli->WaitForOut("call 4:", 20s)) << Printed(*cli);

  // A file with a mistake leaves the rules as they were.
  WriteConfig(top + "\"/[/\"]\n" + head);
  fs::last_write_time(config, second + std::chrono::seconds(10));
  modem->QueueCall(Call("5550000", "A"));
  ASSERT_TRUE(cli->WaitForOut("call 5:", 20s)) << Printed(*cli);
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);

  const auto rows = ReadLog(Dir() / "messages/calls.db");
  std::vector<std::string> rules;
  for (const auto& row : rows) rules.push_back(row.rule);
  EXPECT_EQ(rules, (std::vector<std::string>{"block 5550000", "block 555*", "block 555*",
                                             "block /^555/", "block /^555/"}));
  EXPECT_NE(cli->Err().find("rules not read again, the old ones stay"), std::string::npos)
      << cli->Err();
}

TEST_F(AttendantConfigTest, BadSettingsAreRefusedBeforeTheModemIsOpened) {
  StartModem(WithCallerId());
  const std::string greeting = VoiceFile(5);
  const std::string messages = Messages().string();
  const struct {
    std::string toml;  // written to the --config file when not empty
    std::vector<std::string> options;
    int status;
    std::string error;
  } cases[] = {
      {"", {"--block", "/[/"}, 2, "--block: '/[/' is not a regular expression"},
      {"", {"--allow", "--"}, 2, "--allow: '--' names no number"},
      {"blocks = []\n", {}, 2, "attendant.toml: unknown key 'blocks'"},
      {"[actions]\nblocked = \"shout\"\n", {}, 2, "'shout' is none of ring, ignore"},
      {"rings = 0\n", {}, 2, "rings must be a whole number from 1 to 100"},
      {"block = [\n", {}, 2, "attendant.toml:"},
      {"[actions]\nblocked = \"message\"\n", {}, 2, "the message action needs --refusal FILE"},
      {"", {"--greeting", ""}, 2, "needs --greeting FILE"},
      {"", {"--greeting", greeting, "--messages", greeting}, 3, "is not a folder"},
      {"", {"--greeting", (Dir() / "none.wav").string()}, 3, "cannot read '"},
      {"",
       {"--greeting", greeting, "--db", (Dir() / "absent/calls.db").string()},
       3,
       "cannot open the call log"},
      // A password in the address would be in the file and the process list: refused unshown.
      {"db = \"postgresql://zqv:hunter2pw@localhost/zqv\"\n", {}, 2, "holds a password"},
      {"",
       {"--greeting", greeting, "--db", "postgres:///zqv?password=hunter2pw"},
       2,
       "holds a password"},
      {"db = \"postgresql:///zqv?host=/nonexistent&connect_timeout=2\"\n",
       {},
       3,
       "cannot reach the PostgreSQL call log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> args = {"attendant", "--messages", messages};
    if (!c.toml.empty()) {
      args.push_back("--config");
      args.push_back(WriteConfig("greeting = \"" + greeting + "\"\n" + c.toml).string());
    }
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto cli = Start(args, kScale);
    EXPECT_EQ(cli->Finish(10s), c.status) << Printed(*cli);
    EXPECT_NE(cli->Err().find(c.error), std::string::npos) << cli->Err();
    EXPECT_EQ(cli->Err().find("hunter2pw"), std::string::npos) << cli->Err();
    EXPECT_EQ(cli->Out(), "");
  }
  EXPECT_TRUE(modem->CommandLines().empty()) << "nothing went to the modem";
}

}  // namespace
}  // namespace zqv::cli::testing
