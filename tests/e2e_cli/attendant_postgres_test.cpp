// Two attendants, as on two hosts, sharing one PostgreSQL database: each writes its own line's
// rows, and a number one of them blocks is blocked for the other's next call.

#include <httplib.h>
#include <signal.h>

#include <fstream>
#include <regex>

#include "tests/e2e_cli/attendant_fixture.h"
#include "tests/e2e_cli/postgres_server.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kScale = 20;

class AttendantPostgresTest : public AttendantFixture {};

TEST_F(AttendantPostgresTest, TwoHostsShareTheLogAndTheBlockList) {
  if (const std::string missing = PostgresServer::Missing(); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  PostgresServer server;
  StartModem(WithCallerId());
  sim::SimModem upstairs(WithCallerId(), sim::PortOptions{Dir(), 8});
  const std::string greeting = VoiceFile(5);
  fs::create_directories(Dir() / "a");
  fs::create_directories(Dir() / "b");
  // The second host's line from its own file, with the address there.
  const fs::path config = Dir() / "b.toml";
  std::ofstream(config) << "greeting = \"" << greeting
                        << "\"\nmessages = \"b\"\ngreylist = false\ndb = \"" << server.Address()
                        << "\"\n[actions]\ndefault = \"hangup\"\n"
                           "[[line]]\nport = 8\nname = \"upstairs\"\n";
  auto a = Start({"attendant", "--greeting", greeting, "--messages", (Dir() / "a").string(), "--db",
                  server.Address(), "--web", "127.0.0.1:0"},
                 kScale);
  auto b = Start({"attendant", "--config", config.string()}, kScale);
  sim::IncomingCall first = Call("5550000", "A");
  first.voice = std::vector<std::int16_t>{};
  CallsAfterOpen({first});
  ASSERT_TRUE(a->WaitForOut("call 1:", 20s)) << Printed(*a);

  // The first host's page blocks the number.
  std::smatch port;
  const std::string err = a->Err();
  ASSERT_TRUE(std::regex_search(err, port, std::regex("on http://127\\.0\\.0\\.1:([0-9]+)/")));
  httplib::Client web("127.0.0.1", std::stoi(port[1]));
  auto page = web.Get("/");
  ASSERT_TRUE(page);
  std::smatch token;
  ASSERT_TRUE(
      std::regex_search(page->body, token, std::regex("name=\"token\" value=\"([0-9a-f]{32})\"")));
  auto blocked = web.Post("/block", httplib::Params{{"number", "5550000"}, {"token", token[1]}});
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->status, 303);

  ASSERT_TRUE(upstairs.WaitForCommand("AT&H1", 10s));
  upstairs.QueueCall(Call("5550000", "A"));
  upstairs.QueueCall(Call("5551111", "B"));
  ASSERT_TRUE(b->WaitForOut("call 2:", 20s)) << Printed(*b);
  for (CliProcess* cli : {a.get(), b.get()}) {
    cli->Signal(SIGINT);
    EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);
  }

  const auto rows = ReadLog(server.Address());
  ASSERT_EQ(rows.size(), 3u);
  std::vector<std::string> seen;
  for (const LoggedCall& row : rows) seen.push_back(row.line + " " + row.number + " " + row.rule);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"COM7 5550000 greylist", "upstairs 5550000 block 5550000",
                                      "upstairs 5551111 default"}));
}

}  // namespace
}  // namespace zqv::cli::testing
