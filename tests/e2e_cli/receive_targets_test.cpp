// The file a record or fax receive writes: looked at before the call, never replaced unless
// asked, and a receive is ok only once its file is there.

#include <signal.h>
#include <time.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "modemsim/fax/fax_call_pages.h"
#include "tests/e2e_cli/incoming_fixture.h"
#include "tests/support/file_content.h"
#include "tests/support/files_in.h"
#include "tests/voicefile/speech_like.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;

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
  EXPECT_EQ(testing_support::FileContent(existing), "an earlier message");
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

// Names the answering machine would give a message from `number` in the seconds around now.
std::vector<fs::path> NamesAroundNow(const fs::path& dir, const std::string& number) {
  std::vector<fs::path> names;
  const auto now = std::chrono::system_clock::now();
  for (int s = -2; s <= 60; ++s) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(s));
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    names.push_back(dir / (std::string(stamp) + "-" + number + ".wav"));
  }
  return names;
}

TEST_F(ReceiveTargetsTest, TheAnsweringMachineTakesTheNextFreeNameAndFollowsNoPlantedLink) {
  StartModem(WithCallerId());
  const fs::path dir = Messages();
  const fs::path victim = Dir() / "victim.txt";
  { std::ofstream(victim) << "not to be overwritten"; }
  // Someone with access to the folder has planted links under the names to come.
  const auto planted = NamesAroundNow(dir, "5551234");
  for (const auto& name : planted) fs::create_symlink(victim, name);
  sim::IncomingCall call = Call("5551234", "ALICE");
  call.voice = test::SpeechLike(0.3, 3);
  auto cli = Start({"answer-machine", "--greeting", VoiceFile(20), "--messages", dir.string()});
  CallsAfterOpen({call});
  ASSERT_TRUE(cli->WaitForOut("call 1:", 20s)) << Printed(*cli);
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);

  EXPECT_EQ(testing_support::FileContent(victim), "not to be overwritten");
  const auto files = testing_support::FilesIn(dir);
  ASSERT_EQ(files.size(), planted.size() + 1) << ::testing::PrintToString(files);
  std::vector<std::string> kept;
  for (const auto& file : files) {
    if (!fs::is_symlink(dir / file)) kept.push_back(file);
  }
  ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(files);
  EXPECT_TRUE(kept[0].ends_with("-5551234-2.wav")) << kept[0];
  EXPECT_NE(cli->Out().find(": message " + (dir / kept[0]).string() + ", "), std::string::npos)
      << cli->Out();
  EXPECT_GT(ReadWav(dir / kept[0]).samples.size(), 0u);
}

TEST_F(ReceiveTargetsTest, TwoAnsweringMachinesOnOneFolderKeepEveryMessage) {
  const fs::path dir = Messages();
  sim::Scenario scenario = WithCallerId();
  StartModem(scenario);
  sim::SimModem other(scenario, sim::PortOptions{Dir(), kCom + 1});
  const std::string greeting = VoiceFile(20);
  auto first = Start({"answer-machine", "--greeting", greeting, "--messages", dir.string()});
  CliProcess second({"--port", std::to_string(kCom + 1), "answer-machine", "--greeting", greeting,
                     "--messages", dir.string()},
                    {"ZQV_PORTS=" + Dir().string(), "ZQV_TIME_SCALE=1"});
  sim::IncomingCall call = Call("5551234", "ALICE");
  call.voice = test::SpeechLike(0.3, 3);
  ASSERT_TRUE(modem->WaitForCommand("AT&H1", 10s));
  ASSERT_TRUE(other.WaitForCommand("AT&H1", 10s));
  // The same caller on both lines at once: the same names, second by second.
  for (int i = 0; i < 3; ++i) {
    modem->QueueCall(call);
    other.QueueCall(call);
  }
  ASSERT_TRUE(first->WaitForOut("call 3:", 20s)) << Printed(*first);
  ASSERT_TRUE(second.WaitForOut("call 3:", 20s)) << Printed(second);
  first->Signal(SIGINT);
  second.Signal(SIGINT);
  EXPECT_EQ(first->Finish(10s), 130) << Printed(*first);
  EXPECT_EQ(second.Finish(10s), 130) << Printed(second);
  const auto files = testing_support::FilesIn(dir);
  EXPECT_EQ(files.size(), 6u) << ::testing::PrintToString(files);
  for (const auto& file : files) EXPECT_GT(ReadWav(dir / file).samples.size(), 0u) << file;
}

// A disk that takes no more than 1 KiB of any file: writes past it fail with EFBIG.
std::unique_ptr<CliProcess> StartWithFullDisk(const std::vector<std::string>& args) {
  std::vector<std::string> shell{"-c", "trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\"", ZQV_CLI};
  shell.insert(shell.end(), args.begin(), args.end());
  return std::make_unique<CliProcess>(shell, std::vector<std::string>{"ZQV_TIME_SCALE=10"},
                                      "/bin/sh");
}

TEST_F(ReceiveTargetsTest, AReceiveWhoseFileCouldNotBeWrittenIsNotReportedOk) {
  const std::string tif = (Dir() / "in.tif").string();
  const std::string wav = (Dir() / "msg.wav").string();
  const struct {
    std::vector<std::string> steps;
    std::string failed;
  } cases[] = {
      {{"--simulate", "open", "fax-receive", tif, "close"},
       "step 2 fax-receive " + tif + ": failed"},
      {{"--simulate", "wait-ring", "answer", "record", wav, "10", "hangup"},
       "step 3 record " + wav + " 10: failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failed);
    auto cli = StartWithFullDisk(c.steps);
    EXPECT_NE(cli->Finish(20s), 0) << Printed(*cli);
    EXPECT_TRUE(LinesInOrder(cli->Out(), {c.failed})) << Printed(*cli);
    EXPECT_NE(cli->Out().find("File too large"), std::string::npos) << cli->Out();
    EXPECT_EQ(cli->Out().find("page(s) from"), std::string::npos) << "no success line";
    EXPECT_TRUE(testing_support::FilesIn(Dir()).empty())
        << ::testing::PrintToString(testing_support::FilesIn(Dir()));
  }
}

}  // namespace
}  // namespace zqv::cli::testing
