// The file a record or fax receive writes: looked at before the call, never replaced unless
// asked, and a receive is ok only once its file is there.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "modemsim/fax_call_pages.h"
#include "tests/e2e_cli/incoming_fixture.h"
#include "tests/support/files_in.h"
#include "tests/voicefile/speech_like.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using ReceiveTargetsTest = IncomingFixture;

TEST_F(ReceiveTargetsTest, AFileThatCannotBeWrittenIsRefusedBeforeTheCall) {
  StartModem(WithCallerId());
  const fs::path absent = Dir() / "absent";
  const fs::path existing = Dir() / "old.wav";
  { std::ofstream(existing) << "an earlier message"; }
  const fs::path folder = Messages();
  const struct {
    std::vector<std::string> steps;
    std::string error;
  } cases[] = {
      {{"wait-ring", "answer", "record", (absent / "x.wav").string(), "5"},
       "step 3 (record " + (absent / "x.wav").string() + " 5): cannot write '" +
           (absent / "x.wav").string() + "': the folder '" + absent.string() + "' does not exist"},
      {{"fax-receive", (absent / "x.tif").string()},
       "the folder '" + absent.string() + "' does not exist"},
      {{"fax-receive", (existing / "x.tif").string()},
       "'" + existing.string() + "' is not a folder"},
      {{"wait-ring", "answer", "record", existing.string(), "5"},
       "cannot write '" + existing.string() + "': it exists already (--force replaces it)"},
      {{"fax-receive", existing.string()}, "it exists already (--force replaces it)"},
      {{"--force", "fax-receive", folder.string()}, "': it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ExpectRefusedBeforeTheCall(c.steps, c.error);
  }
  EXPECT_EQ(Contents(existing), "an earlier message");
  EXPECT_FALSE(fs::exists(absent));
}

TEST_F(ReceiveTargetsTest, ForceReplacesAnExistingFile) {
  StartModem(WithCallerId());
  const fs::path msg = Dir() / "msg.wav";
  { std::ofstream(msg) << "an earlier message"; }
  sim::IncomingCall call = Call("5551234", "ALICE");
  call.voice = test::SpeechLike(0.3, 3);
  auto cli = Start({"--force", "wait-ring", "answer", "record", msg.string(), "5", "hangup"});
  CallsAfterOpen({call});
  EXPECT_EQ(cli->Finish(10s), 0) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(cli->Out(), {"step 3 record " + msg.string() + " 5: ok"}));
  EXPECT_GT(ReadWav(msg).samples.size(), 0u);
}

}  // namespace
}  // namespace zqv::cli::testing
