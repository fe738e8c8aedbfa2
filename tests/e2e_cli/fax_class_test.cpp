// --fax-class: the class a fax runs in, and the best the modem lists by default.

#include <algorithm>

#include "tests/e2e_cli/cli_fixture.h"
#include "tests/support/temp_dir.h"

namespace zqv::cli::testing {
namespace {

class FaxClassTest : public CliFixture {
 protected:
  static sim::Scenario Class1Modem(const std::filesystem::path& receiveFile) {
    sim::Scenario scenario = FastScenario();
    scenario.class1.classes = {"0", "1", "1.0", "8"};
    scenario.class1.lineSpeed = 10;
    scenario.class1.ecm = false;
    scenario.class1.receiveFile = receiveFile;
    scenario.faxDial.delay = std::chrono::milliseconds(10);
    return scenario;
  }
};

TEST_F(FaxClassTest, AClass1ModemTakesTheFaxWithAutoOrItsOwnClass) {
  const std::string page = std::string(ZQV_SAMPLES_DIR) + "/test.fax";
  for (const char* faxClass : {"auto", "1", "1.0"}) {
    SCOPED_TRACE(faxClass);
    testing_support::TempDir dir;
    StartModem(Class1Modem(dir.Path() / "in.tif"));
    auto cli = Start({"--fax-class", faxClass, "open", "fax", "5551234", page, "hangup", "close"});
    EXPECT_EQ(cli->Finish(60s), 0) << Printed(*cli);
    EXPECT_TRUE(LinesInOrder(cli->Out(), {"step 2 fax 5551234 " + page + ": ok"}));
    ASSERT_TRUE(modem->WaitUntil(
        [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
        10s));
    EXPECT_EQ(modem->Snapshot().class1Calls[0].pagesReceived, 1);
    EXPECT_EQ(modem->Snapshot().class1Calls[0].completion, 0);
  }
}

TEST_F(FaxClassTest, Class2SendsThePageInTheModemsOwnWords) {
  StartModem();
  const std::string page = std::string(ZQV_SAMPLES_DIR) + "/test.fax";
  auto cli = Start({"--fax-class", "2", "open", "fax", "5551234", page, "hangup", "close"});
  EXPECT_EQ(cli->Finish(30s), 0) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(cli->Out(), {"step 2 fax 5551234 " + page + ": ok"}));
  const auto lines = modem->CommandLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "AT+FCLASS=2\r"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "AT+FET=2\r"), lines.end());
  const sim::Recording rec = modem->Snapshot();
  ASSERT_EQ(rec.pages.size(), 1u);
  EXPECT_EQ(rec.pages[0].endCode, '\x03');
}

TEST_F(FaxClassTest, AClassTheModemLacksFailsAndABadOneIsRefused) {
  testing_support::TempDir dir;
  StartModem(Class1Modem(dir.Path() / "in.tif"));
  const std::string page = std::string(ZQV_SAMPLES_DIR) + "/test.fax";
  auto cli = Start({"--fax-class", "2.0", "open", "fax", "5551234", page, "close"});
  EXPECT_NE(cli->Finish(30s), 0) << Printed(*cli);
  EXPECT_NE(cli->Out().find("CLASS 2.0 not supported"), std::string::npos) << Printed(*cli);
  CliProcess bad({"--fax-class", "3", "open"}, {});
  EXPECT_EQ(bad.Finish(10s), 2) << Printed(bad);
  EXPECT_EQ(bad.Err().rfind("zqv: --fax-class needs auto, 1, 1.0, 2 or 2.0, not '3'", 0), 0u)
      << bad.Err();
}

}  // namespace
}  // namespace zqv::cli::testing
