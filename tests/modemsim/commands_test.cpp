#include "sim_fixture.h"

namespace zqv::sim::testing {
namespace {

struct Step {
  const char* send;
  const char* expect;  // everything that comes back
};

// One session, in order: echo, answers and the state the commands leave behind.
TEST_F(SimTest, AnswersTheCommandSetLikeAVerboseModem) {
  const Step steps[] = {
      {"AT\r", "AT\r\r\nOK\r\n"},
      {"ATM0&H1&R2&I0#CLS=8#VLS=0\r", "ATM0&H1&R2&I0#CLS=8#VLS=0\r\r\nOK\r\n"},
      {"at&f e1 v1\r", "at&f e1 v1\r\r\nOK\r\n"},
      {"AT#CLS?\r", "AT#CLS?\r\r\n8\r\n\r\nOK\r\n"},
      {"AT#FOO\r", "AT#FOO\r\r\nERROR\r\n"},
      {"ATJ\r", "ATJ\r\r\nERROR\r\n"},
      {"AT+XYZ=1\r", "AT+XYZ=1\r\r\nERROR\r\n"},
      {"ATE1#CLS=9M0\r", "ATE1#CLS=9M0\r\r\nERROR\r\n"},
      {"ATS7=60S7?\r", "ATS7=60S7?\r\r\n060\r\n\r\nOK\r\n"},
      {"AT+FCLASS=?\r", "AT+FCLASS=?\r\r\n0,2,2.0,8\r\n\r\nOK\r\n"},
      {"AT#CLS=?\r", "AT#CLS=?\r\r\n0,2,2.0,8\r\n\r\nOK\r\n"},
      {"AT#CLS=1\r", "AT#CLS=1\r\r\nERROR\r\n"},
      {"AT+FDT\r", "AT+FDT\r\r\nERROR\r\n"},  // no fax call
      {"AT#CLS=2.0\r", "AT#CLS=2.0\r\r\nOK\r\n"},
      {"AT+FCLASS?\r", "AT+FCLASS?\r\r\n2.0\r\n\r\nOK\r\n"},
      {"AT+FCC=1,3,0,2,0\r", "AT+FCC=1,3,0,2,0\r\r\nOK\r\n"},
      {"AT+FCC?\r", "AT+FCC?\r\r\n1,3,0,2,0\r\n\r\nOK\r\n"},
      {"AT+FLI=\"+1 555 0100\";+FNR=1,1,1,1\r", "AT+FLI=\"+1 555 0100\";+FNR=1,1,1,1\r\r\nOK\r\n"},
      {"AT#VTX\r", "AT#VTX\r\r\nERROR\r\n"},  // not in voice class
      {"ATZ\r", "ATZ\r\r\nOK\r\n"},
      {"AT+FCLASS?\r", "AT+FCLASS?\r\r\n0\r\n\r\nOK\r\n"},
      {"ATE0\r", "ATE0\r\r\nOK\r\n"},
      {"ATH\r", "\r\nOK\r\n"},
      {"ATE1\r", "\r\nOK\r\n"},
      {"ATI\r", "ATI\r\r\n2530\r\n\r\nOK\r\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.send);
    const std::string expect = step.expect;
    ASSERT_TRUE(client_->Write(step.send));
    EXPECT_EQ(client_->ReadExactly(expect.size()), expect);
  }
  EXPECT_EQ(client_->ReadFor(30ms), "") << "one answer per line, nothing more";
}

TEST_F(SimTest, RecordsEachCommandLineExactlyAsItArrived) {
  ASSERT_TRUE(client_->Write("AT"));
  ASSERT_TRUE(client_->Write("H"));
  ASSERT_TRUE(client_->Write("\r"));
  EXPECT_EQ(client_->ReadUntil("OK\r\n"), "ATH\r\r\nOK\r\n");
  Exchange("\r", "\r");  // a lone CR is echoed and otherwise ignored
  ASSERT_TRUE(client_->Write("noise ATZ\r"));
  EXPECT_EQ(client_->ReadUntil("OK\r\n"), "noise ATZ\r\r\nOK\r\n");
  ASSERT_TRUE(client_->Write("hello\rAT\r"));
  EXPECT_EQ(client_->ReadUntil("OK\r\n"), "hello\rAT\r\r\nOK\r\n");
  ASSERT_TRUE(modem_->WaitForCommand("AT\r", 1s));
  EXPECT_EQ(modem_->CommandLines(),
            (std::vector<std::string>{"ATH\r", "\r", "noise ATZ\r", "hello\r", "AT\r"}));
  EXPECT_EQ(modem_->Snapshot().wire, "ATH\r\rnoise ATZ\rhello\rAT\r");
}

TEST_F(SimTest, WaitForCommandFindsTheRequestedOccurrence) {
  ASSERT_TRUE(client_->Write("ATE0\rAT\rATH\rAT\r"));
  EXPECT_EQ(modem_->WaitForCommand("ATH", 1s), "ATH\r");
  EXPECT_EQ(modem_->WaitForCommand("AT\r", 1s, 2), "AT\r");
  EXPECT_EQ(modem_->WaitForCommand("AT\r", 20ms, 3), std::nullopt);
}

TEST_F(SimTest, CommandDelayHoldsAnswersButNotEcho) {
  modem_->Update([](Scenario& s) { s.commandDelay = 150ms; });
  ASSERT_TRUE(client_->Write("AT\r"));
  EXPECT_EQ(client_->ReadExactly(3), "AT\r");
  EXPECT_EQ(client_->ReadFor(50ms), "");
  EXPECT_EQ(client_->ReadUntil("OK\r\n"), "\r\nOK\r\n");
}

}  // namespace
}  // namespace zqv::sim::testing
