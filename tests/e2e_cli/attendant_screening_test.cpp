// The attendant on a day of calls: each caller gets the action its rule says, the log holds
// a row for each, the messages and faxes are where the log says, and the hook hears of each.

#include <signal.h>

#include "modemsim/fax/fax_call_pages.h"
#include "tests/e2e_cli/attendant_fixture.h"
#include "tests/e2e_cli/postgres_server.h"
#include "tests/support/files_in.h"
#include "tests/support/g3_pages.h"
#include "tests/voicefile/speech_like.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;

// Fast enough that the gate's 5 s and the hangup's listening take a fraction of a second.
constexpr int kScale = 20;

// Where the log is kept: the SQLite file beside the messages, or a PostgreSQL server.
enum class Store { Sqlite, Postgres };

class AttendantScreeningTest : public AttendantFixture,
                               public ::testing::WithParamInterface<Store> {};

TEST_P(AttendantScreeningTest, EachCallGetsItsRuleAndIsLoggedAndNotified) {
  std::unique_ptr<PostgresServer> server;
  if (GetParam() == Store::Postgres) {
    if (const std::string missing = PostgresServer::Missing(); !missing.empty()) {
      GTEST_SKIP() << missing;
    }
    server = std::make_unique<PostgresServer>();
  }
  using testing_support::PatternPage;
  const std::vector<testing_support::Bitmap> pages = {PatternPage(2, 60), PatternPage(6, 45)};
  const fs::path source = Dir() / "source.tif";
  testing_support::WriteG3Tiff(source, pages);

  StartModem(WithCallerId());
  // Not answered: the next call comes once the ringing has clearly stopped.
  sim::IncomingCall alice = Call("5551234", "ALICE");
  sim::IncomingCall sales = Call("8005550000", "SALES;$(id)`id`");
  sales.after = 1000ms;
  sales.voice = std::vector<std::int16_t>{};
  sim::IncomingCall robocall = Call("P", "");
  robocall.voice = std::vector<std::int16_t>{};
  sim::IncomingCall bob = Call("5550000", "BOB", sim::CallerIdForm::Spaced);
  bob.keys = "1";
  bob.voice = test::SpeechLike(0.6, 5);
  sim::IncomingCall fax = Call("5550100", "");
  fax.voice = std::vector<std::int16_t>{};
  fax.endCode = 0;
  fax.faxPages = sim::LoadFaxCallPages(source);
  sim::IncomingCall bobAgain = Call("5550000", "BOB");
  bobAgain.voice = test::SpeechLike(0.6, 7);

  const fs::path messages = Messages();
  const fs::path seen = Dir() / "hook";
  std::vector<std::string> args = {"attendant",   "--greeting", VoiceFile(40),     "--prompt",
                                   VoiceFile(20), "--messages", messages.string(), "--max",
                                   "20",          "--allow",    "555-1234",        "--block",
                                   "/SALES/",     "--hook",     HookWriting(seen)};
  // The password comes from PGPASSWORD, never from the address.
  const std::string store = server ? server->Address() : (messages / "calls.db").string();
  if (server) args.insert(args.end(), {"--db", store});
  auto cli = Start(args, kScale);
  CallsAfterOpen({alice, sales, robocall, bob, fax, bobAgain});
  ASSERT_TRUE(cli->WaitForOut("call 6:", 30s)) << Printed(*cli);
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);

  EXPECT_TRUE(LinesInOrder(cli->Out(), {"call 1: 5551234 \"ALICE\" at 12-22 10:15: left to ring",
                                        "call 2: 8005550000 \"SALES;$(id)`id`\" at 12-22 10:15: "
                                        "hung up",
                                        "call 3: withheld at 12-22 10:15: no key in 5 s",
                                        "call 4: 5550000 \"BOB\" at 12-22 10:15: message ",
                                        "call 5: 5550100 at 12-22 10:15: fax ",
                                        "call 6: 5550000 \"BOB\" at 12-22 10:15: message "}))
      << cli->Out();
  // All but the allowed caller, and the fax caller once more as a fax.
  EXPECT_EQ(modem->Snapshot().answeredCalls, 6);

  const auto rows = ReadLog(store);
  ASSERT_EQ(rows.size(), 6u);
  const struct {
    const char* number;
    const char* rule;
    const char* action;
    const char* extension;  // of the file kept, "" for none
    int pages;
  } expected[] = {{"5551234", "allow 555-1234", "ring", "", 0},
                  {"8005550000", "block /SALES/", "hangup", "", 0},
                  {"P", "withheld", "gate", "", 0},
                  {"5550000", "greylist", "gate", ".wav", 0},
                  {"5550100", "greylist", "fax", ".tif", 2},
                  {"5550000", "default", "voicemail", ".wav", 0}};
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LoggedCall& row = rows[i];
    SCOPED_TRACE("call " + std::to_string(i + 1));
    EXPECT_EQ(row.line, "COM" + std::to_string(kCom));
    EXPECT_EQ(row.number, expected[i].number);
    EXPECT_EQ(row.rule, expected[i].rule);
    EXPECT_EQ(row.action, expected[i].action);
    EXPECT_EQ(row.pages, expected[i].pages);
    EXPECT_GT(row.duration, 0);
    EXPECT_EQ(row.notifyError, "");
    if (*expected[i].extension == '\0') {
      EXPECT_EQ(row.file, "");
    } else {
      EXPECT_EQ(fs::path(row.file).parent_path(), messages);
      EXPECT_EQ(fs::path(row.file).extension(), expected[i].extension);
      EXPECT_TRUE(fs::is_regular_file(row.file)) << row.file;
      kept.push_back(fs::path(row.file).filename().string());
    }
    // The hook got the row as it was written, the caller's bytes as they came.
    const auto vars = HookSaw(seen / (std::to_string(row.id) + ".env"));
    EXPECT_EQ(vars.count("ZQV_CALL_NUMBER") ? vars.at("ZQV_CALL_NUMBER") : "?", row.number);
    EXPECT_EQ(vars.count("ZQV_CALL_NAME") ? vars.at("ZQV_CALL_NAME") : "?", row.name);
    EXPECT_EQ(vars.count("ZQV_CALL_RULE") ? vars.at("ZQV_CALL_RULE") : "?", row.rule);
    EXPECT_EQ(vars.count("ZQV_CALL_ACTION") ? vars.at("ZQV_CALL_ACTION") : "?", row.action);
    EXPECT_EQ(vars.count("ZQV_CALL_FILE") ? vars.at("ZQV_CALL_FILE") : "?", row.file);
    EXPECT_EQ(vars.count("ZQV_CALL_PAGES") ? vars.at("ZQV_CALL_PAGES") : "?",
              std::to_string(row.pages));
  }
  EXPECT_EQ(rows[1].name, "SALES;$(id)`id`");
  EXPECT_EQ(testing_support::DecodeTiff(rows[4].file), pages);
  EXPECT_GT(ReadWav(rows[3].file).samples.size(), 0u);
  EXPECT_EQ(cli->Out().find(PostgresServer::kPassword), std::string::npos);
  EXPECT_EQ(cli->Err().find(PostgresServer::kPassword), std::string::npos);
  // Nothing kept that the log does not name, besides the log itself.
  if (!server) kept.push_back("calls.db");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(testing_support::FilesIn(messages), kept);
}

INSTANTIATE_TEST_SUITE_P(Stores, AttendantScreeningTest,
                         ::testing::Values(Store::Sqlite, Store::Postgres),
                         [](const ::testing::TestParamInfo<Store>& store) {
                           return store.param == Store::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace zqv::cli::testing
