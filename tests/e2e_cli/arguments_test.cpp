// What the program does before any call: bad arguments, help, files that are not there.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/e2e_cli/cli_fixture.h"
#include "zqv/base/memory_stream.h"

namespace zqv::cli::testing {
namespace {

struct BadArguments {
  std::vector<std::string> args;
  std::string message;
};

using ArgumentsTest = CliFixture;

TEST_F(ArgumentsTest, BadArgumentsGetOneLineThatSaysWhatIsWrong) {
  const std::vector<BadArguments> cases = {
      {{}, "no steps given"},
      {{"dial"}, "dial needs NUMBER"},
      {{"dial", "12\r3"}, "dial: NUMBER must be a phone number"},
      {{"dial", "hangup"}, "dial: NUMBER must be a phone number"},
      {{"dial", "123;ATH"}, "dial: NUMBER must be a phone number"},
      {{"fax", "1+5551234", "page.fax"}, "fax: NUMBER must be a phone number"},
      {{"fax", "()", "page.fax"}, "fax: NUMBER has no digits to dial"},
      {{"dial", ""}, "dial: NUMBER has no digits to dial"},
      {{"dial", "-"}, "dial: NUMBER has no digits to dial"},
      {{"dial", "W,;"}, "dial: NUMBER has no digits to dial"},
      {{"dial", "555+1234"}, "dial: NUMBER must be a phone number"},
      {{"--intl-prefix", "+", "open"}, "--intl-prefix needs the digits dialled for a leading +"},
      {{"--intl-prefix", "", "open"}, "--intl-prefix needs the digits dialled for a leading +"},
      {{"--country", "USA", "open"}, "--country needs a two-letter country code"},
      {{"--country", "4", "open"}, "--country needs a two-letter country code"},
      {{"--line-recovery", "-1", "open"}, "--line-recovery needs seconds from 0 to 86400"},
      {{"--line-recovery", "1s", "open"}, "--line-recovery needs seconds from 0 to 86400"},
      {{"dtmf", "x"}, "dtmf: COUNT must be a whole number"},
      {{"dtmf", "-1"}, "dtmf: COUNT must be a whole number"},
      {{"play"}, "play needs FILES"},
      {{"play", ",,"}, "play: FILES names no file"},
      {{"fax", "5551234"}, "fax needs FILES"},
      {{"stop-after", "100", "dial", "1"}, "stop-after must come right before a play or fax"},
      {{"jump"}, "unknown step 'jump'"},
      {{"open", "--port", "3"}, "options go before the steps"},
      {{"--bogus", "open"}, "unknown option '--bogus'"},
      {{"--port", "0", "open"}, "--port needs a port number from 1 up"},
      {{"--port", "3", "--simulate", "open"}, "--port and --simulate exclude each other"},
      {{"--settings"}, "--settings needs a value"},
      {{"--settings", "fast", "open"}, "--settings: 'fast' is not a line settings text"},
      {{"--codec", "opus", "open"}, "--codec needs gsm, ima, ulaw, alaw, linear16, linear8s or"},
      {{"--ima-order", "middle", "open"}, "--ima-order needs low or high, not 'middle'"},
      {{"--end-of-input", "12", "open"}, "--end-of-input: '12' is not one DTMF key"},
      {{"--init", "AT\rZ", "open"}, "--init: the init string must not hold control"},
      {{"dial", "5551234"}, "step 1 (dial 5551234) needs an open port: put 'open' before it"},
      {{"open", "close", "hangup"}, "step 3 (hangup) needs an open port"},
      {{"stop-after", "10", "play", "a.gsm"}, "step 2 (play a.gsm) needs an open port"},
      {{"open", "dtmf", "2", "0"}, "dtmf: TIMEOUT_MS must be a whole number from 1"},
      {{"open", "dtmf", "0"}, "dtmf: COUNT must be a whole number from 1"},
      {{"open", "wait-ring", "99999999999"}, "wait-ring: TIMEOUT_MS must be a whole number"},
      {{"record"}, "record needs FILE"},
      {{"record", "m.wav", "0"}, "record: SECONDS must be a whole number from 1"},
      {{"record", "m.wav", "86401"}, "record: SECONDS must be from 1 to 86400"},
      {{"record", "m.wav"}, "record needs SECONDS"},
      {{"answer-machine", "--messages", "d"}, "answer-machine needs --greeting FILE"},
      {{"answer-machine", "--greeting", "g.wav"}, "answer-machine needs --messages DIR"},
      {{"answer-machine", "--greeting", "g", "--messages", "d", "--rings", "0"},
       "answer-machine: --rings needs a number from 1 up"},
      {{"answer-machine", "--greeting", "g", "--messages", "d", "open"},
       "answer-machine: unknown argument 'open'"},
  };
  for (const BadArguments& c : cases) {
    SCOPED_TRACE(c.message);
    CliProcess cli(c.args, {});
    EXPECT_EQ(cli.Finish(10s), 2) << Printed(cli);
    EXPECT_EQ(cli.Err().rfind("zqv: " + c.message, 0), 0u) << cli.Err();
    EXPECT_TRUE(cli.Err().ends_with("; see zqv --help\n")) << cli.Err();
    EXPECT_EQ(std::count(cli.Err().begin(), cli.Err().end(), '\n'), 1) << cli.Err();
    EXPECT_EQ(cli.Out(), "");
  }
}

TEST_F(ArgumentsTest, HelpDocumentsTheExitStatuses) {
  CliProcess cli({"--help"}, {});
  EXPECT_EQ(cli.Finish(10s), 0) << Printed(cli);
  EXPECT_TRUE(LinesInOrder(cli.Out(), {"Usage: zqv", "Exit status:", "10+K", "130 for Ctrl-C"}));
}

TEST_F(ArgumentsTest, VersionNamesTheProgram) {
  CliProcess cli({"--version"}, {});
  EXPECT_EQ(cli.Finish(10s), 0) << Printed(cli);
  EXPECT_EQ(cli.Out().rfind("zqv (ZQV) ", 0), 0u) << cli.Out();
}

// A missing file, a FIFO and a file over the size limit would each be left out of the call
// without a word (or, for the FIFO, wait for a writer): the program names them first.
TEST_F(ArgumentsTest, FilesThatCannotGoAreReportedBeforeTheCallStarts) {
  StartModem();
  const std::string voice = VoiceFile(5);
  const std::string fifo = (Dir() / "fifo.wav").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = (Dir() / "big.wav").string();
  std::ofstream(big, std::ios::binary) << "RIFF";
  std::filesystem::resize_file(big, zqv::TMemoryStream::kMaxFileSize + 1);
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {(Dir() / "missing.wav").string(), "No such file or directory"},
      {fifo, "it is not a regular file"},
      {big, "it is larger than 64 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefusedBeforeTheCall(
        {"open", "dial", "5551234", "play", voice + "," + c.name},
        "step 3 (play " + voice + "," + c.name + "): cannot read '" + c.name + "': " + c.reason);
  }
}

}  // namespace
}  // namespace zqv::cli::testing
