// The answering machine turns a voice call whose caller sounds a fax calling tone into a fax
// receive in the class the modem has: class 1 (the procedure run in zqv) and class 2.

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "modemsim/fax/fax_call_pages.h"
#include "tests/e2e_cli/incoming_fixture.h"
#include "tests/support/files_in.h"
#include "tests/support/g3_pages.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;
using testing_support::Bitmap;
using testing_support::PatternPage;

class AnswerFaxClassTest : public IncomingFixture {};

TEST_F(AnswerFaxClassTest, ACallingToneTurnsTheCallIntoAFaxInTheModemsClass) {
  const std::vector<Bitmap> pages = {PatternPage(4, 60), PatternPage(9, 40)};
  const fs::path source = Dir() / "source.tif";
  testing_support::WriteG3Tiff(source, pages);
  const struct {
    const char* name;
    std::vector<std::string> classes;  // what the modem lists
    const char* select;                // the class the fax answer takes
    const char* from;                  // the far end's id
  } cases[] = {
      {"class 1 only", {"0", "1", "1.0", "8"}, "AT+FCLASS=1.0\r", "+1 555 0199"},
      {"class 2 only", {"0", "2", "8"}, "AT+FCLASS=2\r", "+1 555 0100"},
  };
  for (const auto dialect : {sim::Dialect::Hash, sim::Dialect::V253}) {
    const std::string set = dialect == sim::Dialect::Hash ? "hash" : "v253";
    for (const auto& c : cases) {
      SCOPED_TRACE(set + ", " + c.name);
      sim::Scenario s = WithCallerId();
      s.dialect = dialect;
      s.class1.classes = c.classes;
      s.class1.lineSpeed = 10;
      s.class1.ecm = false;
      s.class1.sendFile = source;  // the class 1 far end sends these pages
      StartModem(s);
      sim::IncomingCall fax = Call("5550100", "");
      fax.voice = std::vector<std::int16_t>{};  // a fax machine says nothing
      fax.endCode = 0;
      fax.faxPages = sim::LoadFaxCallPages(source);  // the class 2 far end sends these
      fax.callingToneAfter = 20ms;
      const fs::path dir = Messages() / (set + "-" + c.classes[1]);
      fs::create_directories(dir);
      auto cli = Start({"--dialect", set, "--fax-class", "auto", "answer-machine", "--greeting",
                        VoiceFile(40), "--messages", dir.string(), "--max", "20"});
      CallsAfterOpen({fax}, dialect);
      ASSERT_TRUE(cli->WaitForOut("call 1:", 30s)) << Printed(*cli);
      cli->Signal(SIGINT);
      EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);

      EXPECT_TRUE(LinesInOrder(cli->Out(), {"call 1: 5550100 at 12-22 10:15: fax " + dir.string()}))
          << cli->Out();
      EXPECT_NE(cli->Out().find(".tif, 2 pages from \"" + std::string(c.from) + "\"\n"),
                std::string::npos)
          << cli->Out();
      // The same call, answered again in the fax class after the voice answer.
      const std::vector<std::string> lines = modem->CommandLines();
      const auto select = std::find(lines.begin(), lines.end(), c.select);
      ASSERT_NE(select, lines.end()) << ::testing::PrintToString(lines);
      EXPECT_EQ(std::count(lines.begin(), select, "ATA\r"), 1) << "the voice answer";
      EXPECT_NE(std::find(select, lines.end(), "ATA\r"), lines.end()) << "the fax answer";
      const auto files = testing_support::FilesIn(dir);
      ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
      EXPECT_TRUE(std::regex_match(files[0], std::regex("[0-9]{8}-[0-9]{6}-5550100\\.tif")))
          << files[0];
      EXPECT_EQ(testing_support::DecodeTiff(dir / files[0]), pages);
      modem.reset();
    }
  }
}

}  // namespace
}  // namespace zqv::cli::testing
